// Whether a text is valid UTF-8, by the rule of text::decodeCodePoint (utf8.h): strict RFC 3629 (no
// overlong forms, no surrogates, nothing above U+10FFFF, no sequence cut by the end). Fast enough
// to run over a whole 700000-byte sample of every file of a scan: it is one of the byte kernels
// (byte_kernels.h), 32 bytes a step where the processor has AVX2. Its test holds it, each way, to
// the obvious decoding.
#pragma once

#include <string_view>

#include "text/byte_kernels.h"

namespace text {

// True when the whole text is valid UTF-8.
inline bool isValidUtf8(std::string_view text) { return kernels::isValidUtf8(text); }

}  // namespace text
