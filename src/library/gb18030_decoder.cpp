// The WHATWG gb18030 decoder's handler, run over a byte string at once instead of byte by byte.
// The handler's state (first, second, third) becomes a look-ahead of up to three bytes after the
// lead byte, and "restore" becomes resuming the loop at the first restored byte:
// - lead, then a byte outside 0x30-0x39: a two-byte sequence; when its pointer has no code point
//   the result is U+FFFD and the second byte is read again only if it is ASCII;
// - lead, 0x30-0x39, then a byte outside 0x81-0xFE: U+FFFD, resume at the second byte;
// - lead, 0x30-0x39, 0x81-0xFE, then a byte outside 0x30-0x39: U+FFFD, resume at the second byte;
// - a sequence cut by the end of the input: one U+FFFD for all its bytes (end-of-queue error).
// The index tables are generated data (gb18030_tables.cpp, by tools/generate_gb18030_tables.py).
// Tested by tests/library/gb18030_decoder_test.cpp, which also walks every two-byte and every
// BMP four-byte sequence.
#include "library/gb18030_decoder.h"

#include <algorithm>
#include <cstdint>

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
  const gb18030Range* next = std::upper_bound(
      gb18030Ranges, gb18030Ranges + gb18030RangeCount, pointer,
      [](std::uint32_t p, const gb18030Range& range) { return p < range.Pointer; });
  const gb18030Range& range = next[-1];
  return range.CodePoint + (pointer - range.Pointer);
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

void appendGb18030Decoded(std::string_view input, std::string& out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
  const std::size_t size = input.size();
  std::size_t i = 0;
  while (i < size) {
    const unsigned char first = bytes[i];
    if (first < 0x80) {
      out.push_back(static_cast<char>(first));
      ++i;
      continue;
    }
    if (first == 0x80) {
      text::appendUtf8(out, 0x20AC);
      ++i;
      continue;
    }
    if (first == 0xFF || i + 1 == size) {  // not a lead byte, or a lead byte at the end
      text::appendUtf8(out, text::replacementCharacter);
      ++i;
      continue;
    }
    const unsigned char second = bytes[i + 1];
    if (!inRange(second, 0x30, 0x39)) {
      const char32_t codePoint = twoByteCodePoint(first, second);
      if (codePoint != noCodePoint) {
        text::appendUtf8(out, codePoint);
        i += 2;
      } else {
        text::appendUtf8(out, text::replacementCharacter);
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
      text::appendUtf8(out, text::replacementCharacter);
      i = i + matched == size ? size : i + 1;
      continue;
    }
    const unsigned char third = bytes[i + 2];
    const unsigned char fourth = bytes[i + 3];
    const std::uint32_t pointer = (first - 0x81u) * (10u * 126u * 10u) +
                                  (second - 0x30u) * (10u * 126u) + (third - 0x81u) * 10u +
                                  (fourth - 0x30u);
    const char32_t codePoint = rangesCodePoint(pointer);
    text::appendUtf8(out, codePoint == noCodePoint ? text::replacementCharacter : codePoint);
    i += 4;
  }
}

std::string decodeGb18030(std::string_view bytes) {
  std::string out;
  // Chinese text grows from 2 bytes a character to 3; other input may grow up to three times.
  out.reserve(bytes.size() + bytes.size() / 2);
  appendGb18030Decoded(bytes, out);
  return out;
}

}  // namespace library
