// What the process does alike on both systems: the processor it was built for (the compiler's
// target on either; the system's name is in process_posix.cpp / process_win32.cpp), the time
// limits a test build may shorten, and ending at once.
#include "platform/process.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {

#if defined(__aarch64__) || defined(_M_ARM64)
const char* const buildArchitecture = "arm64";
#else
const char* const buildArchitecture = "amd64";
#endif

void exitImmediately(int status) {
  static_cast<void>(std::fflush(nullptr));  // the process ends next, written or not
  std::_Exit(status);
}

std::string testBuildSetting([[maybe_unused]] const char* variable) {
#ifdef MORVANE_TEST_TIME_LIMITS
  return environmentValue(variable);
#else
  return {};
#endif
}

std::chrono::milliseconds timeLimitOrTestValue(const char* variable,
                                               std::chrono::milliseconds limit) {
  const std::string shortened = testBuildSetting(variable);
  if (!shortened.empty()) return std::chrono::seconds(std::stol(shortened));
  return limit;
}

}  // namespace platform
