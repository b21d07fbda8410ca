/*
 * Joins as text, turning each "/" of the relative part into "\"; the folder's own separators stay
 * as given.
 */
#include "platform/path_join.h"

namespace platform {

std::string joinPlatformPath(std::string_view folder, std::string_view relative) {
  std::string path(folder);
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
  for (char c : relative) path += c == '/' ? '\\' : c;
  return path;
}

}  // namespace platform
