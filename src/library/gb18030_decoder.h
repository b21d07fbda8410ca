// The gb18030 decoder of the WHATWG Encoding Standard (the edition of 2024-09-18, after its
// GB18030-2022 update), in replacement mode: one-, two- and four-byte sequences; the single byte
// 0x80 decodes to U+20AC; every byte or sequence that does not decode yields one U+FFFD, so
// decoding never stops on bad input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace library {

// Appends the UTF-8 text of the gb18030 bytes to out. The result is always valid UTF-8, and is
// empty only when the bytes are.
void appendGb18030Decoded(std::string_view bytes, std::string& out);

// A part of the same decoding, for a reader that needs only the start of the text: decodes the
// sequences of `bytes` that begin in [position, until), a sequence that begins before `until`
// taking the bytes after it that it needs (the end of `bytes` is the end of the input), and
// writes their UTF-8 to `out`, which has room for 3 * (until - position) + 4 bytes. Returns the
// end of what was written, and sets position to the beginning of the next sequence. `position`
// must be 0 or where an earlier call left it: calls that follow each other up to any `until`
// write exactly decodeGb18030(bytes).
char* decodeGb18030Part(std::string_view bytes, std::size_t& position, std::size_t until,
                        char* out);

// The bytes of output that decodeGb18030Part may write for input bytes [position, until).
inline std::size_t gb18030PartRoom(std::size_t position, std::size_t until) {
  return 3 * (until - position) + 4;
}

// The UTF-8 text of the gb18030 bytes.
std::string decodeGb18030(std::string_view bytes);

}  // namespace library
