// What the process does alike on both systems: the processor it was built for (the compiler's
// target on either; the system's name is in process_posix.cpp / process_win32.cpp) and ending at
// once.
#include "platform/process.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

#if defined(__aarch64__) || defined(_M_ARM64)
const char* const buildArchitecture = "arm64";
#else
const char* const buildArchitecture = "amd64";
#endif

void exitImmediately(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace platform
