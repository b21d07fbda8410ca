// The two indexes of the WHATWG gb18030 decoder, generated into gb18030_tables.cpp by
// tools/generate_gb18030_tables.py. Constant data; only gb18030_decoder.cpp reads them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace library {

// index gb18030: pointer (lead - 0x81) * 190 + (trail - offset) to its code point. Every pointer
// from 0 to 23939 has one, and all are in the Basic Multilingual Plane.
inline constexpr std::size_t gb18030IndexSize = 23940;
extern const char16_t gb18030Index[gb18030IndexSize];

// index gb18030 ranges: the first pointer of each range of four-byte sequences and the code point
// it decodes to; the pointers that follow it, up to the next range, map to consecutive code points.
struct Gb18030Range {
  std::uint32_t Pointer;
  std::uint32_t CodePoint;
};
inline constexpr std::size_t gb18030RangeCount = 207;
extern const Gb18030Range gb18030Ranges[gb18030RangeCount];

}  // namespace library
