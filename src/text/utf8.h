// UTF-8 as the service reads it: a decoding in which every byte that is not part of a valid
// sequence (strict RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF) stands for
// one code point, U+FFFD; the whole-text check is text::isValidUtf8 (utf8_validation.h).
// Tested by tests/text/utf8_test.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

inline constexpr char32_t replacementCharacter = 0xFFFD;

struct DecodedCodePoint {
  char32_t CodePoint;  // replacementCharacter for an invalid byte
  size_t Length;       // 1 to 4 bytes; 1 for an invalid byte
};

// Decodes the code point that starts at text[position]; position < text.size().
DecodedCodePoint decodeCodePoint(std::string_view text, size_t position);

// Appends the UTF-8 form of a code point (a surrogate or a value above U+10FFFF appends U+FFFD).
void appendUtf8(std::string& out, char32_t codePoint);

// The number of code points, each invalid byte counting as one.
size_t countCodePoints(std::string_view text);

// The byte offset just after the first n code points (text.size() when there are fewer).
size_t byteOffsetOfCodePoint(std::string_view text, size_t n);

// The same two for a text known to be valid UTF-8 (decoded, or tested already), which they do not
// test again; on any other text they do not divide it as decodeCodePoint does.
size_t countCodePointsInValidText(std::string_view validText);
size_t byteOffsetOfCodePointInValidText(std::string_view validText, size_t n);

// The first n code points of the text (a rune is a code point here) as valid UTF-8, each invalid
// byte replaced by U+FFFD.
std::string firstRunes(std::string_view text, size_t n);

}  // namespace text
