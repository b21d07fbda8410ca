// Writing to standard output and standard error.
#pragma once

#include <string_view>

namespace platform {

// Writes UTF-8 text to standard output / standard error, unbuffered, so that the Chinese banner
// reads correctly in a Windows console as well. Failures are ignored: there is nowhere to report them.
void writeStandardOutput(std::string_view text);
void writeStandardError(std::string_view text);

}  // namespace platform
