// The gb18030 decoder of the WHATWG Encoding Standard (the edition of 2024-09-18, after its
// GB18030-2022 update), in replacement mode: one-, two- and four-byte sequences; the single byte
// 0x80 decodes to U+20AC; every byte or sequence that does not decode yields one U+FFFD, so
// decoding never stops on bad input. Tested by tests/library/gb18030_decoder_test.cpp.
#pragma once

#include <string>
#include <string_view>

namespace library {

// Appends the UTF-8 text of the gb18030 bytes to out. The result is always valid UTF-8, and is
// empty only when the bytes are.
void appendGb18030Decoded(std::string_view bytes, std::string& out);

// The UTF-8 text of the gb18030 bytes.
std::string decodeGb18030(std::string_view bytes);

}  // namespace library
