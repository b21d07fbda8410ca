// The byte kernels of x86-64 processors. SSE2 is part of x86-64, so the lead count uses it
// unconditionally; AVX2 is not, so the other kernels take it only where the processor has it
// (asked once, at the first call) and the portable twin elsewhere. Each kernel ends where its twin
// would, byte for byte: the vector steps go as far as they safely can, and the twin's byte loop
// finishes.
//
// Lead count: as signed bytes, continuation bytes are -128 to -65, so a byte that leads a code
// point is one greater than 0xBF, and the leads of a block are summed with _mm_sad_epu8.
//
// Code units: 32 ASCII bytes are widened at once; 30 bytes that are ten three-byte sequences
// (most of a Chinese text), fifteen in each 128-bit lane, become ten units with two shuffles: one
// places each sequence's two continuation bytes in a 16-bit lane, where _mm256_maddubs_epi16
// weighs them 64 and 1, the other its lead byte, shifted up by 12. Where a block holds something
// else (a space between paragraphs, a digit), the three-byte sequences before it are kept from
// the block's units, that code point is taken the portable way, and the vector steps resume after
// it: the units a block gave before such a code point are never thrown away for it.
//
// UTF-8 length of code units: the portable rule, which the compiler vectorizes, compiled for AVX2.
//
// Plain stretch: the code units' steps, each block also stored as bytes, ending at the first
// byte below 0x21 (one whose minimum with 0x20 is itself): the whitespace collapse's copy and the
// conversion for the keyword matcher in one pass over the bytes.
//
// Validation: John Keiser and Daniel Lemire's lookup algorithm ("Validating UTF-8 in less than one
// instruction per byte", Software: Practice and Experience 51(5), 2021), with AVX2 and 32 bytes a
// step. Three 16-entry tables, looked up by the high and low nibble of each byte's predecessor and
// the high nibble of the byte itself, give bits of the errors that this pair of bytes can show;
// their AND is nonzero where the pair is an error. A continuation after a continuation is right
// only as the third or fourth byte of a sequence, which the bytes two and three places back tell.
// A text of 64 bytes or more is read in whole blocks, its last partial block as the last 32 bytes
// after the 32 before them, and a sequence cut by the end is told by its lead byte among the last
// three; shorter texts go the portable way. Nothing is copied to the stack, whose alignment to 32
// bytes cannot be counted on everywhere (Windows x64).
#include "text/byte_kernels.h"
#include "text/byte_steps.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace text::kernels {
namespace {

//---------------------------------------------------------------------------------------------
// SSE2

// 1 for each lead byte of a block, 0 for each continuation byte.
inline __m128i leadBytes(__m128i block) {
  const __m128i lastContinuation = _mm_set1_epi8(static_cast<char>(0xBF));
  return _mm_and_si128(_mm_cmpgt_epi8(block, lastContinuation), _mm_set1_epi8(1));
}

// The sum of the 16 bytes of a block of ones and zeros.
inline std::size_t sumOfBytes(__m128i leads) {
  const __m128i sums = _mm_sad_epu8(leads, _mm_setzero_si128());
  return static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
         static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
}

//---------------------------------------------------------------------------------------------
// AVX2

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
struct Table16 {
  alignas(32) std::uint8_t Entries[32];
  constexpr Table16(std::array<std::uint8_t, 16> half) : Entries{} {
    for (int i = 0; i < 16; ++i) Entries[i] = Entries[i + 16] = half[i];
  }
};

// The tables stand a row to the nibble values their comments name: the formatter leaves them.
// clang-format off
// By the high nibble of the first byte of a pair.
constexpr Table16 byte1HighTable({
    tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong,  // 0_______
    twoContinuations, twoContinuations, twoContinuations, twoContinuations,  // 10______
    tooShort | overlong2,                                                    // 1100____
    tooShort,                                                                // 1101____
    tooShort | overlong3 | surrogate,                                        // 1110____
    tooShort | tooLarge | tooLarge1000 | overlong4,                          // 1111____
});
// By the low nibble of the first byte.
constexpr Table16 byte1LowTable({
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
constexpr Table16 byte2HighTable({
    tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort,  // 0_______
    tooLong | overlong2 | twoContinuations | overlong3 | tooLarge1000 | overlong4,   // 1000____
    tooLong | overlong2 | twoContinuations | overlong3 | tooLarge,                   // 1001____
    tooLong | overlong2 | twoContinuations | surrogate | tooLarge,                   // 101_____
    tooLong | overlong2 | twoContinuations | surrogate | tooLarge,
    tooShort, tooShort, tooShort, tooShort,                                          // 11______
});
// clang-format on

__attribute__((target("avx2"))) inline __m256i lookup(const Table16& table, __m256i nibbles) {
  return _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(table.Entries)),
                             nibbles);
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
  if (size < 64) return portable::isValidUtf8(text);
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

LeadCount leadsUpTo(std::string_view text, std::size_t n) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0, count = 0;
  for (; i + 16 <= size; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const std::size_t blockLeads = sumOfBytes(leadBytes(block));
    if (count + blockLeads > n) break;
    count += blockLeads;
  }
  return countLeadsFrom(bytes, size, i, count, n);
}

namespace {

// The ten units of the 30 bytes at `bytes` read as ten three-byte sequences, fifteen bytes in
// each lane, and the mask of the 32 bytes that have the form of such sequences: all ones when all
// ten are (byte 15 of the first lane and byte 31 have mask 0, and always match).
struct ThreeByteBlock {
  __m256i Units;
  std::uint32_t Formed;
};

__attribute__((target("avx2"))) inline ThreeByteBlock threeByteUnits(const unsigned char* bytes) {
  // clang-format off
  const __m256i threeByteMask = _mm256_setr_epi8(
      -16, -64, -64, -16, -64, -64, -16, -64, -64, -16, -64, -64, -16, -64, -64, 0,
      -16, -64, -64, -16, -64, -64, -16, -64, -64, -16, -64, -64, -16, -64, -64, 0);
  const __m256i threeByteForm = _mm256_setr_epi8(
      -32, -128, -128, -32, -128, -128, -32, -128, -128, -32, -128, -128, -32, -128, -128, 0,
      -32, -128, -128, -32, -128, -128, -32, -128, -128, -32, -128, -128, -32, -128, -128, 0);
  const __m256i continuations = _mm256_setr_epi8(
      2, 1, 5, 4, 8, 7, 11, 10, 14, 13, -1, -1, -1, -1, -1, -1,
      2, 1, 5, 4, 8, 7, 11, 10, 14, 13, -1, -1, -1, -1, -1, -1);
  const __m256i leads = _mm256_setr_epi8(
      0, -1, 3, -1, 6, -1, 9, -1, 12, -1, -1, -1, -1, -1, -1, -1,
      0, -1, 3, -1, 6, -1, 9, -1, 12, -1, -1, -1, -1, -1, -1, -1);
  // clang-format on
  const __m256i lowSixBits = _mm256_set1_epi8(0x3F);
  const __m256i weights = _mm256_set1_epi16(0x4001);  // low byte 1, high byte 64
  const __m256i block = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 15)), 1);
  const __m256i form = _mm256_cmpeq_epi8(_mm256_and_si256(block, threeByteMask), threeByteForm);
  const __m256i low = _mm256_maddubs_epi16(
      _mm256_and_si256(_mm256_shuffle_epi8(block, continuations), lowSixBits), weights);
  const __m256i high = _mm256_slli_epi16(_mm256_shuffle_epi8(block, leads), 12);
  return {_mm256_or_si256(low, high), static_cast<std::uint32_t>(_mm256_movemask_epi8(form))};
}

// Writes the ten units of a ThreeByteBlock (and six more, which the next steps overwrite).
__attribute__((target("avx2"))) inline void storeTenUnits(char16_t* out, __m256i units) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(units));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 5), _mm256_extracti128_si256(units, 1));
}

// Writes 32 ASCII bytes as 32 units.
__attribute__((target("avx2"))) inline void storeAsciiUnits(char16_t* out, __m256i ascii) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      _mm256_cvtepu8_epi16(_mm256_castsi256_si128(ascii)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16),
                      _mm256_cvtepu8_epi16(_mm256_extracti128_si256(ascii, 1)));
}

// One step over a block at byte i that is not all ASCII: the units of its three-byte sequences
// written at out[units], and i and units advanced past those before the first code point of
// other than three bytes, which is left for the caller. True when the block was ten of them.
__attribute__((target("avx2"))) inline bool takeThreeByteSequences(const unsigned char* bytes,
                                                                   std::size_t& i, char16_t* out,
                                                                   std::size_t& units) {
  const ThreeByteBlock three = threeByteUnits(bytes + i);
  storeTenUnits(out + units, three.Units);
  if (three.Formed == 0xFFFFFFFF) {
    i += 30;
    units += 10;
    return true;
  }
  const unsigned firstOther = static_cast<unsigned>(__builtin_ctz(~three.Formed));
  const std::size_t whole = firstOther < 16 ? firstOther / 3 : 5 + (firstOther - 16) / 3;
  i += 3 * whole;
  units += whole;
  return false;
}

__attribute__((target("avx2"))) std::size_t toCodeUnitsAvx2(std::string_view text, char16_t* out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0, units = 0;
  while (i + 32 <= size) {
    const __m256i ascii = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
    if (_mm256_movemask_epi8(ascii) == 0) {
      storeAsciiUnits(out + units, ascii);
      i += 32;
      units += 32;
      continue;
    }
    if (takeThreeByteSequences(bytes, i, out, units)) continue;
    i = codeUnitAt(bytes, i, out[units++]);  // the code point of other than three bytes
  }
  return codeUnitsFrom(bytes, size, i, units, out);
}

__attribute__((target("avx2"))) PlainCopy copyPlainStretchAvx2(std::string_view text, char* out,
                                                               char16_t* units, std::size_t room) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  const __m256i spaceOrBelow = _mm256_set1_epi8(0x20);
  std::size_t i = 0, codePoints = 0;
  while (i + 32 <= size) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
    if (_mm256_movemask_epi8(block) == 0) {  // ASCII: up to the first byte below 0x21
      if (codePoints + 32 > room) break;
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), block);
      storeAsciiUnits(units + codePoints, block);
      const auto low = static_cast<std::uint32_t>(
          _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(block, spaceOrBelow), block)));
      const std::size_t plain = low == 0 ? 32 : static_cast<std::size_t>(__builtin_ctz(low));
      i += plain;
      codePoints += plain;
      if (plain < 32) return {i, codePoints};
      continue;
    }
    if (codePoints + 10 > room) break;
    // The whole block is stored: every code point the step takes lies within it.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), block);
    // A byte below 0x21 is never part of a three-byte sequence.
    if (takeThreeByteSequences(bytes, i, units, codePoints)) continue;
    if (bytes[i] < 0x21) return {i, codePoints};
    i = codeUnitAt(bytes, i, units[codePoints++]);
  }
  return copyPlainStretchFrom(bytes, size, i, codePoints, out, units, room);
}

// The portable rule, which the compiler vectorizes, compiled for AVX2: 16 units a step.
__attribute__((target("avx2"))) std::size_t utf8LengthAvx2(std::u16string_view units) {
  return utf8LengthOf(units.data(), units.size());
}

// Asked at the first call, which may come from another file's start-up code.
bool hasAvx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  return hasAvx2() ? validateAvx2(text) : portable::isValidUtf8(text);
}

std::size_t toCodeUnits(std::string_view text, char16_t* out) {
  return hasAvx2() ? toCodeUnitsAvx2(text, out) : portable::toCodeUnits(text, out);
}

std::size_t utf8Length(std::u16string_view units) {
  return hasAvx2() ? utf8LengthAvx2(units) : portable::utf8Length(units);
}

PlainCopy copyPlainStretch(std::string_view text, char* out, char16_t* units, std::size_t room) {
  return hasAvx2() ? copyPlainStretchAvx2(text, out, units, room)
                   : portable::copyPlainStretch(text, out, units, room);
}

const char* instructionSet() { return hasAvx2() ? "SSE2, AVX2" : "SSE2"; }

}  // namespace text::kernels
