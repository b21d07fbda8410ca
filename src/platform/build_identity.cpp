#include "platform/build_identity.h"

namespace platform {

// The processor is the compiler's target on either system; the system's name is in
// build_identity_posix.cpp / build_identity_win32.cpp.
#if defined(__aarch64__) || defined(_M_ARM64)
const char* const buildArchitecture = "arm64";
#else
const char* const buildArchitecture = "amd64";
#endif

}  // namespace platform
