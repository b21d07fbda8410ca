// The fuzz targets' own reading of UTF-8, written apart from src/text so that a fault there cannot
// hide itself: strict RFC 3629 validity, and the reading in which every byte that does not belong
// to a valid sequence stands for one U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fuzzing {

// The length of the valid sequence that starts at text[i], or 0 when text[i] starts none.
inline size_t validSequenceAt(std::string_view text, size_t i) {
  auto at = [&](size_t k) {
    return k < text.size() ? static_cast<unsigned char>(text[k]) : 0x100u;
  };
  auto in = [](unsigned value, unsigned low, unsigned high) {
    return value >= low && value <= high;
  };
  const unsigned lead = at(i);
  if (lead < 0x80) return 1;
  if (in(lead, 0xC2, 0xDF)) return in(at(i + 1), 0x80, 0xBF) ? 2 : 0;
  unsigned low = 0x80, high = 0xBF;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  if (in(lead, 0xE0, 0xEF)) {
    return in(at(i + 1), low, high) && in(at(i + 2), 0x80, 0xBF) ? 3 : 0;
  }
  if (in(lead, 0xF0, 0xF4)) {
    return in(at(i + 1), low, high) && in(at(i + 2), 0x80, 0xBF) && in(at(i + 3), 0x80, 0xBF) ? 4
                                                                                              : 0;
  }
  return 0;
}

inline bool isStrictUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t length = validSequenceAt(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// The text with each byte outside a valid sequence replaced by U+FFFD.
inline std::string withReplacements(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const size_t length = validSequenceAt(text, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

// Code points, an invalid byte counting as one.
inline size_t codePoints(std::string_view text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++count) {
    const size_t length = validSequenceAt(text, i);
    i += length == 0 ? 1 : length;
  }
  return count;
}

}  // namespace fuzzing
