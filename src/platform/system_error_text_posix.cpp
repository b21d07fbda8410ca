#include "platform/system_error_text.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace platform {

std::string systemErrorReason(long code) {
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not be in buffer; it is thread-safe,
  // unlike strerror.
  return std::string(::strerror_r(static_cast<int>(code), buffer, sizeof buffer));
}

core::Failure lastSystemFailure(std::string_view op, std::string_view path) {
  return systemFailure(op, path, errno);
}

}  // namespace platform
