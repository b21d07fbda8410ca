// The textual joins, alike on both systems but for the separators (paths_posix.cpp,
// paths_win32.cpp).
#include "platform/paths.h"

namespace platform {

std::string joinPathName(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || !isPathSeparator(path.back())) path += pathSeparator;
  path += name;
  return path;
}

std::string joinPlatformPath(std::string_view folder, std::string_view relative) {
  std::string path = joinPathName(folder, {});
  for (char c : relative) path += c == '/' || c == '\\' ? pathSeparator : c;
  return path;
}

}  // namespace platform
