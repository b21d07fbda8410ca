/*
 * Decodes, encodes, counts and cuts UTF-8 text, with decodeCodePoint settling how broken bytes are
 * divided. The general counting and cutting functions use the lead-byte result only once
 * isValidUtf8 has accepted the bytes it rests on, and otherwise walk the text from its start. The
 * InValidText versions skip that test, so their callers must already know that the text is valid.
 */
#include "text/utf8.h"

#include <algorithm>

#include "text/byte_kernels.h"
#include "text/utf8_validation.h"

// Counting and cutting a valid text goes by its lead bytes, many a step (kernels::leadsUpTo); a
// text found invalid up to the cut is stepped through with decodeCodePoint instead.
namespace text {

DecodedCodePoint decodeCodePoint(std::string_view text, size_t position) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + position;
  const size_t available = text.size() - position;
  const unsigned char lead = bytes[0];
  if (lead < 0x80) return {lead, 1};

  size_t length;
  char32_t codePoint;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    // Stray continuation bytes 80-BF, C0 and C1 (which could only start overlong forms) and F5-FF
    // end up here.
    return {replacementCharacter, 1};
  }
  // Each failure uses up one byte, whatever length the lead announced, so decoding resumes at the
  // very next byte: E4 B8 41 gives U+FFFD, U+FFFD, "A".
  if (available < length) return {replacementCharacter, 1};
  if (bytes[1] < low || bytes[1] > high) return {replacementCharacter, 1};
  // For E4 BD A0 the lead leaves 4, this step makes 0x13D, and the loop makes 0x4F60.
  codePoint = (codePoint << 6) | (bytes[1] & 0x3F);
  for (size_t i = 2; i < length; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return {replacementCharacter, 1};
    codePoint = (codePoint << 6) | (bytes[i] & 0x3F);
  }
  return {codePoint, length};
}

void appendUtf8(std::string& out, char32_t codePoint) {
  char bytes[4];
  // writeUtf8 returns the end of what it wrote, so this appends the range between the two
  // pointers.
  out.append(bytes, writeUtf8(bytes, codePoint));
}

size_t countCodePoints(std::string_view text) {
  if (isValidUtf8(text)) return kernels::leadsUpTo(text, text.size()).Count;
  size_t count = 0;
  for (size_t position = 0; position < text.size(); ++count) {
    position += decodeCodePoint(text, position).Length;
  }
  return count;
}

size_t byteOffsetOfCodePoint(std::string_view text, size_t n) {
  const kernels::LeadCount fast = kernels::leadsUpTo(text, n);
  // Only the bytes before the cut need to be valid, since damage after it does not change where it
  // falls.
  if (isValidUtf8(text.substr(0, fast.Offset))) return fast.Offset;
  size_t position = 0;
  for (size_t count = 0; count < n && position < text.size(); ++count) {
    position += decodeCodePoint(text, position).Length;
  }
  return position;
}

size_t countCodePointsInValidText(std::string_view validText) {
  return kernels::leadsUpTo(validText, validText.size()).Count;
}

size_t byteOffsetOfCodePointInValidText(std::string_view validText, size_t n) {
  return kernels::leadsUpTo(validText, n).Offset;
}

std::string firstRunes(std::string_view text, size_t n) {
  const kernels::LeadCount fast = kernels::leadsUpTo(text, n);
  if (isValidUtf8(text.substr(0, fast.Offset))) return std::string(text.substr(0, fast.Offset));
  std::string out;
  out.reserve(std::min(text.size(), n * 4));
  size_t position = 0;
  for (size_t count = 0; count < n && position < text.size(); ++count) {
    DecodedCodePoint decoded = decodeCodePoint(text, position);
    // A genuine U+FFFD in the text is EF BF BD, of Length 3, and is copied below; Length 1 marks a
    // broken byte.
    if (decoded.Length == 1 && decoded.CodePoint == replacementCharacter) {
      appendUtf8(out, replacementCharacter);
    } else {
      out.append(text.substr(position, decoded.Length));
    }
    position += decoded.Length;
  }
  return out;
}

}  // namespace text
