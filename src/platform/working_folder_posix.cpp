/*
 * Reads the working folder with getcwd, doubling the buffer from 256 bytes while ERANGE says it is
 * too small, up to a limit.
 */
#include "platform/working_folder.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

std::optional<std::string> workingFolder() {
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::char_traits<char>::length(buffer.c_str()));
      return buffer;
    }
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace platform
