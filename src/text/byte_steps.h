// The one-at-a-time rules of four byte kernels (byte_kernels.h), written once: the portable twins
// are these rules from the first byte, and the vector kernels finish with them where a text has
// fewer bytes left than a vector holds or a block would pass the limit. Inline, so that a short
// text pays no call. Tested with the kernels by tests/text/byte_kernels_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/byte_kernels.h"

namespace text::kernels {

// leadsUpTo from byte i on, `count` lead bytes already counted before it.
inline LeadCount countLeadsFrom(const unsigned char* bytes, std::size_t size, std::size_t i,
                                std::size_t count, std::size_t n) {
  for (; i < size; ++i) {
    if ((bytes[i] & 0xC0) == 0x80) continue;
    if (count == n) break;
    ++count;
  }
  return {i, count};
}

// One code point of valid UTF-8 at byte i as toCodeUnits writes it; returns the byte after it.
inline std::size_t codeUnitAt(const unsigned char* bytes, std::size_t i, char16_t& unit) {
  const unsigned lead = bytes[i];
  if (lead < 0x80) {
    unit = static_cast<char16_t>(lead);
    return i + 1;
  }
  if (lead < 0xE0) {
    unit = static_cast<char16_t>((lead & 0x1F) << 6 | (bytes[i + 1] & 0x3F));
    return i + 2;
  }
  if (lead < 0xF0) {
    unit = static_cast<char16_t>((lead & 0x0F) << 12 | (bytes[i + 1] & 0x3F) << 6 |
                                 (bytes[i + 2] & 0x3F));
    return i + 3;
  }
  unit = unitAboveFFFF;
  return i + 4;
}

// toCodeUnits from byte i on, `units` units already written.
inline std::size_t codeUnitsFrom(const unsigned char* bytes, std::size_t size, std::size_t i,
                                 std::size_t units, char16_t* out) {
  while (i < size) i = codeUnitAt(bytes, i, out[units++]);
  return units;
}

// utf8Length: the bytes of n units, summed in 16 bits a block of units at a time and without a
// branch, so that the compiler takes many units a vector step (a block's sum stays below 4 * 4096).
inline std::size_t utf8LengthOf(const char16_t* units, std::size_t n) {
  constexpr std::size_t block = 4096;
  std::size_t bytes = 0;
  while (n > 0) {
    const std::size_t count = n < block ? n : block;
    std::uint16_t sum = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const char16_t u = units[k];
      sum = static_cast<std::uint16_t>(sum + 1 + (u >= 0x80) + (u >= 0x800) + (u == unitAboveFFFF));
    }
    bytes += sum;
    units += count;
    n -= count;
  }
  return bytes;
}

// copyPlainStretch from byte i on, `codePoints` code points already copied before it.
inline PlainCopy copyPlainStretchFrom(const unsigned char* bytes, std::size_t size, std::size_t i,
                                      std::size_t codePoints, char* out, char16_t* units,
                                      std::size_t room) {
  while (i < size && bytes[i] > 0x20 && codePoints < room) {
    const std::size_t next = codeUnitAt(bytes, i, units[codePoints++]);
    for (; i < next; ++i) out[i] = static_cast<char>(bytes[i]);
  }
  return {i, codePoints};
}

}  // namespace text::kernels
