// The minisign public keys whose signatures this program accepts on an update package, as the
// program was built with them (the CMake cache variable MORVANE_UPDATE_PUBLIC_KEYS): the base64
// lines of ".pub" files, comma-separated; empty in a build without keys, which cannot update
// itself. Nothing at run time adds or replaces a key.
//
// Defined by src/update/keys/update_public_keys.cpp, which is compiled into libraries of its own
// so that a program links the build's keys (update_public_keys) or others: none for the keyless
// program of the end-to-end tests (update_no_public_keys), a fixed key for the unit tests. The
// build's keys are checked for their format when the build is configured.
#pragma once

#include <string_view>

namespace update {

std::string_view builtInUpdatePublicKeys();

}  // namespace update
