// The one place where a platform failure is worded for the user: "<op> <path>: <reason>", where
// op names the step that failed ("stat", "open", "read", ...) and reason is the system's own text
// (strerror on POSIX, FormatMessageW on Windows).
#pragma once

#include <string_view>

#include "core/expected.h"

namespace platform {

// The failure for the system error code `code` (an errno value on POSIX, a GetLastError value
// on Windows).
core::Failure systemFailure(std::string_view op, std::string_view path, long code);

// The same for the error the calling thread saw last (errno / GetLastError()).
core::Failure lastSystemFailure(std::string_view op, std::string_view path);

// The system's own text for `code`, without op and path.
std::string systemErrorReason(long code);

}  // namespace platform
