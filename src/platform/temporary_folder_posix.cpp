#include "platform/temporary_folder.h"

#include <stdlib.h>

#include <vector>

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/system_error_text.h"

namespace platform {

std::string systemTemporaryFolder() {
  std::string folder = environmentValue("TMPDIR");
  return folder.empty() ? std::string("/tmp") : folder;
}

core::Expected<std::string> createTemporaryFolder(const std::string& parent, const std::string& prefix) {
  const std::string pattern = joinPathName(parent, prefix) + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkdtemp picks a name no one has and creates it with mode 0700.
  if (::mkdtemp(name.data()) == nullptr) return lastSystemFailure("mkdir", pattern);
  return std::string(name.data());
}

}  // namespace platform
