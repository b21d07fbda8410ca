// UTF-8 as the service reads it: a decoding in which every byte that is not part of a valid
// sequence (strict RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF) stands for
// one code point, U+FFFD; the whole-text check is text::isValidUtf8 (utf8_validation.h).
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

// Writes the UTF-8 form of a code point to `out`, which has room for 4 bytes, and returns the end
// of what it wrote (a surrogate or a value above U+10FFFF writes U+FFFD). Inline, as decoders
// write code points with it in their loops.
inline char* writeUtf8(char* out, char32_t codePoint) {
  if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    codePoint = replacementCharacter;
  }
  if (codePoint < 0x80) {
    *out++ = static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    *out++ = static_cast<char>(0xC0 | (codePoint >> 6));
    *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (codePoint >> 12));
    *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (codePoint >> 18));
    *out++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  return out;
}

// Appends the UTF-8 form of a code point, as writeUtf8 writes it.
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
