/*
 * Reads the process-wide CPU clock as fractional seconds, or 0 on failure.
 */
#include "platform/processor_time.h"

#include <time.h>

namespace platform {

double processorSeconds() {
  timespec used{};
  if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) != 0) return 0;
  // 1 s and 500000000 ns give 1.5.
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

}  // namespace platform
