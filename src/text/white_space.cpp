/*
 * Defines the shared RE2 pattern and the Unicode white-space test, and trims by decoding whole
 * code points from both ends inward, so multi-byte spaces go too and an invalid byte stops the
 * trim.
 */
#include "text/white_space.h"

#include "text/utf8.h"

namespace text {

const re2::RE2 whitespaceRun("\\s+");

bool isUnicodeWhiteSpace(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    default: return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trimUnicodeWhiteSpace(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    DecodedCodePoint decoded = decodeCodePoint(text, begin);
    if (decoded.Length == 1 && static_cast<unsigned char>(text[begin]) >= 0x80)
      break;  // invalid byte
    if (!isUnicodeWhiteSpace(decoded.CodePoint)) break;
    begin += decoded.Length;
  }
  // If the text is all white space, begin is already at its end, the loop below does not run and
  // the result is empty.
  size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last code point: at most 3 continuation bytes.
    size_t start = end - 1;
    while (start > begin && end - start < 4 &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    DecodedCodePoint decoded = decodeCodePoint(text, start);
    // In "a" followed by a stray 80, start steps back to "a", whose length of 1 falls short of
    // end.
    if (start + decoded.Length != end) break;  // not a whole valid code point
    if (decoded.Length == 1 && static_cast<unsigned char>(text[start]) >= 0x80) break;
    if (!isUnicodeWhiteSpace(decoded.CodePoint)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace text
