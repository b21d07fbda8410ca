/*
 * Returns the caller's limit, or in a test build the environment's whole seconds turned into
 * milliseconds: "2" gives 2000 ms, an empty value keeps the limit.
 */
#include "update/test_time_limits.h"

#include <string>

#include "platform/process.h"

namespace update {

std::chrono::milliseconds timeLimitOrTestValue([[maybe_unused]] const char* variable,
                                               std::chrono::milliseconds limit) {
#ifdef MORVANE_TEST_TIME_LIMITS
  const std::string shortened = platform::environmentValue(variable);
  if (!shortened.empty()) return std::chrono::seconds(std::stol(shortened));
#endif
  return limit;
}

}  // namespace update
