#include "platform/processor_time.h"

#include <windows.h>

#include <cstdint>

namespace platform {
namespace {

// A FILETIME of a duration counts 100-nanosecond steps.
double seconds(const FILETIME& time) {
  const std::uint64_t steps =
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<double>(steps) / 1e7;
}

}  // namespace

double processorSeconds() {
  FILETIME created, ended, kernel, user;
  if (!::GetProcessTimes(::GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
  return seconds(kernel) + seconds(user);
}

}  // namespace platform
