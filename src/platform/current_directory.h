// The service's working directory, as UTF-8.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The current working directory, or nullopt when it cannot be read; the system's last error
// (errno / GetLastError) then tells why (see lastSystemFailure).
std::optional<std::string> currentDirectory();

}  // namespace platform
