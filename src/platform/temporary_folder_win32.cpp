#include "platform/temporary_folder.h"

#include <random>

#include "platform/paths.h"
#include "platform/system_error_text.h"
#include "platform/wide_text_win32.h"

namespace platform {

std::string systemTemporaryFolder() {
  // GetTempPathW reads TMP, TEMP and USERPROFILE in that order and ends the folder with "\".
  std::wstring folder(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD length = ::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0) return std::string();
    if (length < folder.size()) {
      folder.resize(length);
      break;
    }
    folder.resize(length + 1);
  }
  if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();  // but keep "C:\"
  return narrow(folder);
}

core::Expected<std::string> createTemporaryFolder(const std::string& parent, const std::string& prefix) {
  const std::string base = joinPathName(parent, prefix);
  std::random_device seed;  // the system's random source, so that names are not guessable
  std::mt19937 random(seed());
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = base + std::to_string(random());
    if (::CreateDirectoryW(widePath(path).c_str(), nullptr)) return path;
    error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS) break;
  }
  return systemFailure("mkdir", base + "*", error);
}

}  // namespace platform
