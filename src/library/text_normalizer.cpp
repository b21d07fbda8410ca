// The whitespace collapse by hand rather than by a regular expression over the whole sample: one
// pass that stops at the limit, so that of a 700000-byte sample only the part the analysis reads
// is touched. The byte loop is the rule; where SSE2 is there (every x86-64), the bytes before the
// next byte below 0x21 (every whitespace byte is one) hold no whitespace and are copied 16 at a
// time, their code points counted as their bytes that are not continuation bytes (exact for valid
// UTF-8, which the pieces are); the byte below 0x21, and the block that would pass the limit, go
// byte by byte. Guarantee: the same text as replacing every match of text::whitespaceRun by one
// space and then taking text::firstRunes(limit). Tested by
// tests/library/text_normalizer_test.cpp against exactly that, on random texts in random pieces.
#include "library/text_normalizer.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "text/utf8.h"
#include "text/utf8_validation.h"
#include "text/white_space.h"

namespace library {
namespace {

#ifdef __SSE2__
// Copies to `out` the bytes from `bytes` on that lie before the first byte below 0x21 (every
// whitespace byte is one), 16 at a time, as long as their code points, counted as the bytes that
// are not continuation bytes (10xxxxxx, exact for valid UTF-8), keep `codePoints` within `limit`.
// Returns the bytes copied and adds their code points. May write up to 15 bytes past them.
std::size_t copyPlainBytes(const unsigned char* bytes, std::size_t size, char* out,
                           std::size_t& codePoints, std::size_t limit) {
  // prefix[n]: 0xFF in the first n bytes.
  alignas(16) static constexpr std::array<std::array<unsigned char, 16>, 17> prefix = [] {
    std::array<std::array<unsigned char, 16>, 17> masks{};
    for (std::size_t n = 0; n <= 16; ++n) {
      for (std::size_t b = 0; b < n; ++b) masks[n][b] = 0xFF;
    }
    return masks;
  }();
  const __m128i spaceOrBelow = _mm_set1_epi8(0x20);
  const __m128i lastContinuation = _mm_set1_epi8(static_cast<char>(0xBF));
  const __m128i one = _mm_set1_epi8(1);
  std::size_t i = 0;
  // Where the limit is at least as many code points away as there are bytes left to copy, 32
  // bytes a step, their code points summed in a vector and counted once at the end.
  const std::size_t unlimited = std::min(size, limit - codePoints);
  __m128i leadSums = _mm_setzero_si128();
  for (; i + 32 <= unlimited; i += 32) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 16));
    const __m128i low = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(a, spaceOrBelow), a),
                                     _mm_cmpeq_epi8(_mm_min_epu8(b, spaceOrBelow), b));
    if (_mm_movemask_epi8(low) != 0) break;
    const __m128i leads = _mm_add_epi8(_mm_and_si128(_mm_cmpgt_epi8(a, lastContinuation), one),
                                       _mm_and_si128(_mm_cmpgt_epi8(b, lastContinuation), one));
    leadSums = _mm_add_epi64(leadSums, _mm_sad_epu8(leads, _mm_setzero_si128()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 16), b);
  }
  codePoints += static_cast<std::size_t>(_mm_cvtsi128_si64(leadSums)) +
                static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(leadSums, leadSums)));
  // Then 16 at a time, each block counted before it is taken.
  while (i + 16 <= size) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const int low = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(block, spaceOrBelow), block));
    const std::size_t plain = low == 0 ? 16 : static_cast<std::size_t>(__builtin_ctz(low));
    // As signed bytes, continuation bytes are -128 to -65: a lead byte is greater than 0xBF.
    __m128i leads = _mm_and_si128(_mm_cmpgt_epi8(block, lastContinuation), one);
    leads = _mm_and_si128(leads, _mm_load_si128(reinterpret_cast<const __m128i*>(&prefix[plain])));
    const __m128i sums = _mm_sad_epu8(leads, _mm_setzero_si128());
    const std::size_t count = static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                              static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
    if (codePoints + count > limit) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), block);
    codePoints += count;
    i += plain;
    if (plain < 16) break;
  }
  return i;
}
#else
std::size_t copyPlainBytes(const unsigned char*, std::size_t, char*, std::size_t&, std::size_t) {
  return 0;  // the byte loop alone
}
#endif

}  // namespace

bool TextNormalizer::append(std::string_view piece) {
  if (full_) return false;
  // Locals, not members, in the loop: the output is written through a char pointer, which may
  // alias anything, and would make the compiler store and reload the members at every byte.
  const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
  const std::size_t size = piece.size();
  char* const out = out_;
  const std::size_t limit = limit_;
  std::size_t written = size_;
  std::size_t codePoints = codePoints_;
  bool inRun = inRun_;
  std::size_t i = 0;
  while (i < size) {
    const std::size_t copied = copyPlainBytes(bytes + i, size - i, out + written, codePoints, limit);
    if (copied > 0) {
      i += copied;
      written += copied;
      inRun = false;
      if (i == size) break;
    }
    const unsigned char byte = bytes[i++];
    if (text::isAsciiWhitespace(static_cast<char>(byte))) {
      if (inRun) continue;
      if (codePoints == limit) break;
      out[written++] = ' ';
      ++codePoints;
      inRun = true;
      continue;
    }
    if ((byte & 0xC0) != 0x80) {  // the first byte of a code point
      if (codePoints == limit) break;
      ++codePoints;
    }
    out[written++] = static_cast<char>(byte);
    inRun = false;
  }
  size_ = written;
  codePoints_ = codePoints;
  inRun_ = inRun;
  // At the limit, only the rest of the last code point could still follow, and it lies within
  // the piece that began it.
  if (codePoints_ == limit_) full_ = true;
  return !full_;
}

std::string normalizeText(std::string_view text) {
  // The collapse works on valid UTF-8; an invalid text is first written as firstRunes reads it,
  // each invalid byte as U+FFFD, which changes no whitespace run.
  std::string valid;
  if (!text::isValidUtf8(text)) {
    valid = text::firstRunes(text, std::numeric_limits<std::size_t>::max());
    text = valid;
  }
  std::string out(std::min(text.size(), 4 * normalizedTextLimit) + TextNormalizer::slack, '\0');
  TextNormalizer normalizer(out.data(), normalizedTextLimit);
  normalizer.append(text);
  out.resize(normalizer.text().size());
  return out;
}

}  // namespace library
