// The service's working folder, as UTF-8.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The current working folder, or nullopt when it cannot be read; the system's last error
// (errno / GetLastError) then tells why (see lastSystemFailure).
std::optional<std::string> workingFolder();

}  // namespace platform
