// UTF-8 validation fast enough to run over a whole 700000-byte sample of every file of a scan.
// The guarantee of both ways is that of text::decodeRune: strict RFC 3629 (no overlong forms, no
// surrogates, nothing above U+10FFFF, no sequence cut by the end). Tested by
// tests/text/utf8_validation_test.cpp against decodeRune on every short sequence and on random
// texts, each way on its own.
//
// Portable: the shift-based automaton (after Per Vognsen's "shift-based DFAs"). The nine states
// of a UTF-8 decoder are numbered as multiples of 6 below 64, and each byte value has one 64-bit
// row holding, at bit s, the 6-bit number of the state that follows state s. One step is then a
// table look-up and a shift, with no branch. Runs of eight ASCII bytes are skipped at once.
//
// Vector: John Keiser and Daniel Lemire's lookup algorithm ("Validating UTF-8 in less than one
// instruction per byte", Software: Practice and Experience 51(5), 2021), with AVX2 and 32 bytes a
// step. Three 16-entry tables, looked up by the high and low nibble of each byte's predecessor and
// the high nibble of the byte itself, give bits of the errors that this pair of bytes can show;
// their AND is nonzero where the pair is an error. A continuation after a continuation is right
// only as the third or fourth byte of a sequence, which the bytes two and three places back tell.
// A text of 64 bytes or more is read in whole blocks, its last partial block as the last 32 bytes
// after the 32 before them, and a sequence cut by the end is told by its lead byte among the last
// three; shorter texts go the portable way. Nothing is copied to the stack, whose alignment to 32
// bytes cannot be counted on everywhere (Windows x64).
#include "text/utf8_validation.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "text/utf8.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define MORVANE_UTF8_AVX2 1
#include <immintrin.h>
#endif

namespace text {
namespace {

//---------------------------------------------------------------------------------------------
// Portable

enum dfaState : unsigned {
  accept = 0,
  error = 6,
  oneMore = 12,        // needs one continuation byte 80-BF
  twoMore = 18,        // needs two
  threeMore = 24,      // needs three
  afterE0 = 30,        // needs A0-BF, then one more
  afterED = 36,        // needs 80-9F, then one more
  afterF0 = 42,        // needs 90-BF, then two more
  afterF4 = 48,        // needs 80-8F, then two more
};

// The state that follows `state` on `byte`.
constexpr dfaState nextState(dfaState state, unsigned byte) {
  const bool continuation = byte >= 0x80 && byte <= 0xBF;
  switch (state) {
    case accept:
      if (byte < 0x80) return accept;
      if (byte >= 0xC2 && byte <= 0xDF) return oneMore;
      if (byte == 0xE0) return afterE0;
      if (byte == 0xED) return afterED;
      if (byte >= 0xE1 && byte <= 0xEF) return twoMore;
      if (byte == 0xF0) return afterF0;
      if (byte == 0xF4) return afterF4;
      if (byte >= 0xF1 && byte <= 0xF3) return threeMore;
      return error;
    case oneMore: return continuation ? accept : error;
    case twoMore: return continuation ? oneMore : error;
    case threeMore: return continuation ? twoMore : error;
    case afterE0: return byte >= 0xA0 && byte <= 0xBF ? oneMore : error;
    case afterED: return byte >= 0x80 && byte <= 0x9F ? oneMore : error;
    case afterF0: return byte >= 0x90 && byte <= 0xBF ? twoMore : error;
    case afterF4: return byte >= 0x80 && byte <= 0x8F ? twoMore : error;
    default: return error;
  }
}

constexpr std::array<std::uint64_t, 256> dfaRows = [] {
  std::array<std::uint64_t, 256> rows{};
  constexpr dfaState states[] = {accept,  error,   oneMore, twoMore, threeMore,
                                 afterE0, afterED, afterF0, afterF4};
  for (unsigned byte = 0; byte < 256; ++byte) {
    for (dfaState state : states) {
      rows[byte] |= std::uint64_t{nextState(state, byte)} << state;
    }
  }
  return rows;
}();

bool allAscii(const unsigned char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, 8);
  return (word & 0x8080808080808080u) == 0;
}

}  // namespace

bool isValidUtf8Portable(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::uint64_t state = accept;
  std::size_t i = 0;
  while (i < size) {
    if (state == accept && i + 8 <= size && allAscii(bytes + i)) {  // state: low 6 bits only
      i += 8;
      continue;
    }
    // A stretch without the ASCII test; the shift takes only the low 6 bits of the state.
    const std::size_t end = size - i > 64 ? i + 64 : size;
    for (; i < end; ++i) state = dfaRows[bytes[i]] >> (state & 63);
    state &= 63;
    if (state == error) return false;
  }
  return state == accept;
}

//---------------------------------------------------------------------------------------------
// Vector

#ifdef MORVANE_UTF8_AVX2

namespace {

constexpr std::uint8_t tooShort = 1 << 0;      // a lead byte or ASCII, then a lead byte or ASCII
constexpr std::uint8_t tooLong = 1 << 1;       // ASCII, then a continuation
constexpr std::uint8_t overlong3 = 1 << 2;     // E0, then 80-9F
constexpr std::uint8_t tooLarge = 1 << 3;      // F4, then 90-BF; F5-FF, then 90-BF
constexpr std::uint8_t surrogate = 1 << 4;     // ED, then A0-BF
constexpr std::uint8_t overlong2 = 1 << 5;     // C0 or C1, then a continuation
constexpr std::uint8_t tooLarge1000 = 1 << 6;  // F5-FF, then 80-8F
constexpr std::uint8_t overlong4 = 1 << 6;     // F0, then 80-8F
constexpr std::uint8_t twoContinuations = 1 << 7;
constexpr std::uint8_t carry = tooShort | tooLong | twoContinuations;  // whatever the low nibble

// A 16-entry table, twice: _mm256_shuffle_epi8 looks up within each 128-bit half.
struct table16 {
  alignas(32) std::uint8_t entries[32];
  constexpr table16(std::array<std::uint8_t, 16> half) : entries{} {
    for (int i = 0; i < 16; ++i) entries[i] = entries[i + 16] = half[i];
  }
};

// By the high nibble of the first byte of a pair.
constexpr table16 byte1HighTable({
    tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong,  // 0_______
    twoContinuations, twoContinuations, twoContinuations, twoContinuations,  // 10______
    tooShort | overlong2,                                                    // 1100____
    tooShort,                                                                // 1101____
    tooShort | overlong3 | surrogate,                                        // 1110____
    tooShort | tooLarge | tooLarge1000 | overlong4,                          // 1111____
});
// By the low nibble of the first byte.
constexpr table16 byte1LowTable({
    carry | overlong3 | overlong2 | overlong4,    // ____0000
    carry | overlong2,                            // ____0001
    carry, carry,                                 // ____001_
    carry | tooLarge,                             // ____0100
    carry | tooLarge | tooLarge1000,              // ____0101
    carry | tooLarge | tooLarge1000,              // ____011_
    carry | tooLarge | tooLarge1000,
    carry | tooLarge | tooLarge1000,              // ____1___
    carry | tooLarge | tooLarge1000,
    carry | tooLarge | tooLarge1000,
    carry | tooLarge | tooLarge1000,
    carry | tooLarge | tooLarge1000,
    carry | tooLarge | tooLarge1000 | surrogate,  // ____1101
    carry | tooLarge | tooLarge1000,
    carry | tooLarge | tooLarge1000,
});
// By the high nibble of the second byte.
constexpr table16 byte2HighTable({
    tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort,  // 0_______
    tooLong | overlong2 | twoContinuations | overlong3 | tooLarge1000 | overlong4,   // 1000____
    tooLong | overlong2 | twoContinuations | overlong3 | tooLarge,                   // 1001____
    tooLong | overlong2 | twoContinuations | surrogate | tooLarge,                   // 101_____
    tooLong | overlong2 | twoContinuations | surrogate | tooLarge,
    tooShort, tooShort, tooShort, tooShort,                                          // 11______
});

__attribute__((target("avx2"))) inline __m256i lookup(const table16& table, __m256i nibbles) {
  return _mm256_shuffle_epi8(
      _mm256_load_si256(reinterpret_cast<const __m256i*>(table.entries)), nibbles);
}

__attribute__((target("avx2"))) inline __m256i highNibbles(__m256i bytes) {
  return _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F));
}

// The error bits of one block of 32 bytes, given the block before it.
__attribute__((target("avx2"))) inline __m256i blockErrors(__m256i input, __m256i previous) {
  // The bytes one, two and three places back, reaching into the previous block.
  const __m256i before = _mm256_permute2x128_si256(previous, input, 0x21);
  const __m256i prev1 = _mm256_alignr_epi8(input, before, 15);
  const __m256i prev2 = _mm256_alignr_epi8(input, before, 14);
  const __m256i prev3 = _mm256_alignr_epi8(input, before, 13);

  const __m256i lowNibbleMask = _mm256_set1_epi8(0x0F);
  const __m256i byte1High = lookup(byte1HighTable, highNibbles(prev1));
  const __m256i byte1Low = lookup(byte1LowTable, _mm256_and_si256(prev1, lowNibbleMask));
  const __m256i byte2High = lookup(byte2HighTable, highNibbles(input));
  const __m256i special = _mm256_and_si256(_mm256_and_si256(byte1High, byte1Low), byte2High);

  // 0x80 where the byte must be the third or fourth of a sequence: E0-FF two places back, or
  // F0-FF three places back. There, and only there, two continuations in a row are right.
  const __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
  const __m256i fourth = _mm256_subs_epu8(prev3, _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
  const __m256i must23 =
      _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
  return _mm256_xor_si256(must23, special);
}

__attribute__((target("avx2"))) bool validateAvx2(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  if (size < 64) return isValidUtf8Portable(text);
  __m256i errors = _mm256_setzero_si256();
  __m256i previous = _mm256_setzero_si256();
  const std::size_t wholeBlocks = size - size % 32;
  std::size_t i = 0;
  while (i < wholeBlocks) {
    // Blocks of 2 KB between looks at the errors: a GB18030 sample fails in its first block.
    const std::size_t end = wholeBlocks - i >= 2048 ? i + 2048 : wholeBlocks;
    for (; i < end; i += 32) {
      const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
      errors = _mm256_or_si256(errors, blockErrors(input, previous));
      previous = input;
    }
    if (!_mm256_testz_si256(errors, errors)) return false;
  }
  if (size > wholeBlocks) {  // the last 32 bytes, after the 32 before them
    const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + size - 32));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + size - 64));
    errors = _mm256_or_si256(errors, blockErrors(input, before));
  }
  // A sequence cut by the end: a lead byte among the last three with too few bytes after it.
  const bool cut = bytes[size - 1] >= 0xC0 || bytes[size - 2] >= 0xE0 || bytes[size - 3] >= 0xF0;
  return !cut && _mm256_testz_si256(errors, errors);
}

}  // namespace

bool vectorUtf8ValidationAvailable() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

bool isValidUtf8Vector(std::string_view text) { return validateAvx2(text); }

#else

bool vectorUtf8ValidationAvailable() { return false; }

bool isValidUtf8Vector(std::string_view text) { return isValidUtf8Portable(text); }

#endif

bool isValidUtf8(std::string_view text) {
  static const bool vector = vectorUtf8ValidationAvailable();
  return vector ? isValidUtf8Vector(text) : isValidUtf8Portable(text);
}

}  // namespace text
