// The wording shared by both systems; each system's source gives the reason and the last error.
#include "platform/system_error_text.h"

#include <string>

namespace platform {

core::Failure systemFailure(std::string_view op, std::string_view path, long code) {
  std::string text;
  text.reserve(op.size() + path.size() + 64);
  text.append(op).append(" ").append(path).append(": ").append(systemErrorReason(code));
  return core::Failure{std::move(text)};
}

}  // namespace platform
