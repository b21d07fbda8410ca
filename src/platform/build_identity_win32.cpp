/*
 * Names the operating system in Windows builds.
 */
#include "platform/build_identity.h"

namespace platform {

// The included header's extern gives this const external linkage.
const char* const buildOperatingSystem = "windows";

}  // namespace platform
