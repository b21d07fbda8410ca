#include "platform/folder_tree.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/system_error_text.h"

namespace platform {

core::Status makeFolders(const std::string& path) {
  if (path.empty()) return systemFailure("mkdir", path, ENOENT);
  // Walk down from the first missing ancestor; mkdir itself says what is in the way.
  size_t end = 0;
  while (end != std::string::npos) {
    end = path.find('/', end + 1);
    const std::string prefix = path.substr(0, end);
    if (prefix.empty()) continue;
    if (::mkdir(prefix.c_str(), 0755) == 0) continue;
    // An existing folder is fine whatever mkdir says about it (EEXIST, or EACCES/EROFS for an
    // ancestor the user may not write to).
    const int error = errno;
    if (isFolder(prefix)) continue;
    return systemFailure("mkdir", prefix, error == EEXIST ? ENOTDIR : error);
  }
  return {};
}

bool isFolder(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

core::Status removeFolderTree(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
  if (error) return systemFailure("remove", path, error.value());
  return {};
}

}  // namespace platform
