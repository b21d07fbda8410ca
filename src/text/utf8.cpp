#include "text/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "text/utf8_validation.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace text {
namespace {

// The first n code points of a text, counted as valid UTF-8 counts them: one per byte that is not
// a continuation byte (80-BF). offset: just after them, before the next such byte (or the end);
// count: n, or fewer when the text ends first. For a valid text this is exactly the division of
// decodeRune; the callers check that the text up to offset is valid and otherwise step through
// it with decodeRune. Byte by byte, and where SSE2 is there (every x86-64) first 16 bytes a step
// while the count stays within n.
struct leadCount {
  size_t offset;
  size_t count;
};

leadCount leadsUpTo(std::string_view text, size_t n) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  size_t i = 0, count = 0;
#ifdef __SSE2__
  // As signed bytes, continuation bytes are -128 to -65: a lead byte is greater than 0xBF.
  const __m128i lastContinuation = _mm_set1_epi8(static_cast<char>(0xBF));
  const __m128i one = _mm_set1_epi8(1);
  for (; i + 16 <= size; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i leads = _mm_and_si128(_mm_cmpgt_epi8(block, lastContinuation), one);
    const __m128i sums = _mm_sad_epu8(leads, _mm_setzero_si128());
    const size_t blockLeads = static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
                              static_cast<size_t>(_mm_extract_epi16(sums, 4));
    if (count + blockLeads > n) break;
    count += blockLeads;
  }
#endif
  for (; i < size; ++i) {
    if ((bytes[i] & 0xC0) == 0x80) continue;
    if (count == n) break;
    ++count;
  }
  return {i, count};
}

}  // namespace

DecodedRune decodeRune(std::string_view text, size_t position) {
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
    return {replacementCharacter, 1};
  }
  if (available < length) return {replacementCharacter, 1};
  if (bytes[1] < low || bytes[1] > high) return {replacementCharacter, 1};
  codePoint = (codePoint << 6) | (bytes[1] & 0x3F);
  for (size_t i = 2; i < length; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return {replacementCharacter, 1};
    codePoint = (codePoint << 6) | (bytes[i] & 0x3F);
  }
  return {codePoint, length};
}

void appendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    codePoint = replacementCharacter;
  }
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

size_t countRunes(std::string_view text) {
  if (isValidUtf8(text)) return leadsUpTo(text, text.size()).count;
  size_t count = 0;
  for (size_t position = 0; position < text.size(); ++count) {
    position += decodeRune(text, position).length;
  }
  return count;
}

size_t byteOffsetOfRune(std::string_view text, size_t n) {
  const leadCount fast = leadsUpTo(text, n);
  if (isValidUtf8(text.substr(0, fast.offset))) return fast.offset;
  size_t position = 0;
  for (size_t count = 0; count < n && position < text.size(); ++count) {
    position += decodeRune(text, position).length;
  }
  return position;
}

std::string firstRunes(std::string_view text, size_t n) {
  const leadCount fast = leadsUpTo(text, n);
  if (isValidUtf8(text.substr(0, fast.offset))) return std::string(text.substr(0, fast.offset));
  std::string out;
  out.reserve(std::min(text.size(), n * 4));
  size_t position = 0;
  for (size_t count = 0; count < n && position < text.size(); ++count) {
    DecodedRune rune = decodeRune(text, position);
    if (rune.length == 1 && rune.codePoint == replacementCharacter) {
      appendUtf8(out, replacementCharacter);
    } else {
      out.append(text.substr(position, rune.length));
    }
    position += rune.length;
  }
  return out;
}

}  // namespace text
