// Reading the service's own environment. Names and values are UTF-8.
#pragma once

#include <string>

namespace platform {

// The value of an environment variable; empty when it is unset or empty.
std::string environmentValue(const std::string& name);

}  // namespace platform
