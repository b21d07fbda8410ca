/*
 * Hands out the update public keys as text fixed at compile time by the build.
 */
#include "update/update_public_keys.h"

#ifndef MORVANE_UPDATE_PUBLIC_KEYS
#error "MORVANE_UPDATE_PUBLIC_KEYS is defined by src/update/CMakeLists.txt"
#endif

namespace update {

std::string_view builtInUpdatePublicKeys() { return MORVANE_UPDATE_PUBLIC_KEYS; }

}  // namespace update
