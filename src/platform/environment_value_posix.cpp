/*
 * Looks the name up with getenv and copies the result, null becoming empty.
 */
#include "platform/environment_value.h"

#include <cstdlib>

namespace platform {

std::string environmentValue(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::string(value) : std::string();
}

}  // namespace platform
