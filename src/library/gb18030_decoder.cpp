// The WHATWG gb18030 decoder's handler, run over a byte string at once instead of byte by byte.
// The handler's state (first, second, third) becomes a look-ahead of up to three bytes after the
// lead byte, and "restore" becomes resuming the loop at the first restored byte:
// - lead, then a byte outside 0x30-0x39: a two-byte sequence; when its pointer has no code point
//   the result is U+FFFD and the second byte is read again only if it is ASCII;
// - lead, 0x30-0x39, then a byte outside 0x81-0xFE: U+FFFD, resume at the second byte;
// - lead, 0x30-0x39, 0x81-0xFE, then a byte outside 0x30-0x39: U+FFFD, resume at the second byte;
// - a sequence cut by the end of the input: one U+FFFD for all its bytes (end-of-queue error).
// The index tables are generated data (gb18030_tables.cpp, by tools/generate_gb18030_tables.py).
// The UTF-8 is written straight into a buffer sized beforehand (no byte produces more than three
// bytes of output), a two-byte character (nearly all of a Chinese text) by copying its UTF-8 from
// a table built on first use, and a decoding can stop after any sequence and resume there, so
// that a sample's reader decodes only as much of a sample as the analysis reads.
// Its test walks every two-byte and every BMP four-byte sequence, and decodes texts in parts cut
// at every place.
#include "library/gb18030_decoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "library/gb18030_tables.h"
#include "text/utf8.h"

namespace library {
namespace {

constexpr char32_t noCodePoint = 0xFFFFFFFF;

bool inRange(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

// index gb18030 ranges code point, or noCodePoint for null.
char32_t rangesCodePoint(std::uint32_t pointer) {
  if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return noCodePoint;
  if (pointer == 7457) return 0xE7C7;
  // The last range whose first pointer is at most the pointer; the first range starts at 0.
  const Gb18030Range* next = std::upper_bound(
      gb18030Ranges, gb18030Ranges + gb18030RangeCount, pointer,
      [](std::uint32_t p, const Gb18030Range& range) { return p < range.Pointer; });
  const Gb18030Range& range = next[-1];
  return range.CodePoint + (pointer - range.Pointer);
}

// The column of a trail byte in the two-byte index (pointer = (lead - 0x81) * 190 + column), or
// noColumn for a byte that is no trail byte.
constexpr std::uint8_t noColumn = 0xFF;
constexpr std::array<std::uint8_t, 256> trailColumn = [] {
  std::array<std::uint8_t, 256> columns{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    columns[byte] = byte >= 0x40 && byte <= 0x7E   ? static_cast<std::uint8_t>(byte - 0x40)
                    : byte >= 0x80 && byte <= 0xFE ? static_cast<std::uint8_t>(byte - 0x41)
                                                   : noColumn;
  }
  return columns;
}();

// The UTF-8 of the code point of each two-byte pointer (every one has a code point, of two or
// three bytes), with its length: four bytes that the decoder copies at once, from the index.
struct PackedUtf8 {
  char Bytes[3];
  std::uint8_t Length;
};
static_assert(sizeof(PackedUtf8) == 4);

// Built on first use (thread-safe), so that no other start-up code can find it empty.
const std::array<PackedUtf8, gb18030IndexSize>& twoByteUtf8() {
  static const std::array<PackedUtf8, gb18030IndexSize> table = [] {
    std::array<PackedUtf8, gb18030IndexSize> packed{};
    for (std::size_t pointer = 0; pointer < gb18030IndexSize; ++pointer) {
      std::string utf8;
      text::appendUtf8(utf8, gb18030Index[pointer]);
      std::memcpy(packed[pointer].Bytes, utf8.data(), utf8.size());
      packed[pointer].Length = static_cast<std::uint8_t>(utf8.size());
    }
    return packed;
  }();
  return table;
}

// index code point for the two-byte sequence lead, trail; noCodePoint when the trail byte gives
// no pointer.
char32_t twoByteCodePoint(unsigned char lead, unsigned char trail) {
  if (!inRange(trail, 0x40, 0x7E) && !inRange(trail, 0x80, 0xFE)) return noCodePoint;
  const unsigned offset = trail < 0x7F ? 0x40 : 0x41;
  const std::size_t pointer = (lead - 0x81u) * 190u + (trail - offset);
  return gb18030Index[pointer];  // every pointer of this form is below gb18030IndexSize
}

}  // namespace

char* decodeGb18030Part(std::string_view input, std::size_t& position, std::size_t until,
                        char* out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
  const std::size_t size = input.size();
  const PackedUtf8* const twoByte = twoByteUtf8().data();
  std::size_t i = position;
  const std::size_t pairsEnd = std::min(until, size - (size > 0));  // a trail byte follows
  while (i < until) {
    // The common case first, in a loop of its own: a lead byte and a trail byte that give a
    // pointer, whose UTF-8 is copied whole from the packed table (the fourth byte copied is
    // overwritten next). Everything else goes the handler's way below, one sequence at a time.
    for (; i < pairsEnd; i += 2) {
      const unsigned lead = bytes[i] - 0x81u;
      const std::uint8_t column = trailColumn[bytes[i + 1]];
      if (lead >= 0x7Eu || column == noColumn) break;
      const PackedUtf8& utf8 = twoByte[lead * 190u + column];
      std::memcpy(out, &utf8, sizeof utf8);
      out += utf8.Length;
    }
    if (i >= until) break;
    const unsigned char first = bytes[i];
    if (first < 0x80) {
      *out++ = static_cast<char>(first);
      ++i;
      continue;
    }
    if (first == 0x80) {
      out = text::writeUtf8(out, 0x20AC);
      ++i;
      continue;
    }
    if (first == 0xFF || i + 1 == size) {  // not a lead byte, or a lead byte at the end
      out = text::writeUtf8(out, text::replacementCharacter);
      ++i;
      continue;
    }
    const unsigned char second = bytes[i + 1];
    if (!inRange(second, 0x30, 0x39)) {
      const char32_t codePoint = twoByteCodePoint(first, second);
      if (codePoint != noCodePoint) {
        out = text::writeUtf8(out, codePoint);
        i += 2;
      } else {
        out = text::writeUtf8(out, text::replacementCharacter);
        i += second < 0x80 ? 1 : 2;  // an ASCII second byte is restored
      }
      continue;
    }
    // A four-byte sequence: lead, 0x30-0x39, 0x81-0xFE, 0x30-0x39. When it is incomplete, an end
    // of the input inside it is one error for all its bytes, and a wrong byte is one error for
    // the lead byte, the bytes after it being read again.
    std::size_t matched = 2;
    if (i + 2 < size && inRange(bytes[i + 2], 0x81, 0xFE)) {
      matched = 3;
      if (i + 3 < size && inRange(bytes[i + 3], 0x30, 0x39)) matched = 4;
    }
    if (matched < 4) {
      out = text::writeUtf8(out, text::replacementCharacter);
      i = i + matched == size ? size : i + 1;
      continue;
    }
    const unsigned char third = bytes[i + 2];
    const unsigned char fourth = bytes[i + 3];
    const std::uint32_t pointer = (first - 0x81u) * (10u * 126u * 10u) +
                                  (second - 0x30u) * (10u * 126u) + (third - 0x81u) * 10u +
                                  (fourth - 0x30u);
    const char32_t codePoint = rangesCodePoint(pointer);
    out = text::writeUtf8(out, codePoint == noCodePoint ? text::replacementCharacter : codePoint);
    i += 4;
  }
  position = i;
  return out;
}

void appendGb18030Decoded(std::string_view bytes, std::string& out) {
  const std::size_t start = out.size();
  out.resize(start + gb18030PartRoom(0, bytes.size()));
  std::size_t position = 0;
  const char* end = decodeGb18030Part(bytes, position, bytes.size(), out.data() + start);
  out.resize(end - out.data());
}

std::string decodeGb18030(std::string_view bytes) {
  std::string out;
  appendGb18030Decoded(bytes, out);
  return out;
}

}  // namespace library
