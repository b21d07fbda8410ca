// The analysis form of a text: every maximal run of the five ASCII whitespace characters (tab,
// line feed, form feed, carriage return, space) becomes one space, and the result ends after its
// first normalizedTextLimit code points. normalizeText does it over one text, TextNormalizer as
// the text arrives in pieces.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/byte_kernels.h"

namespace library {

inline constexpr std::size_t normalizedTextLimit = 80000;  // code points

// The text for the analysis: every maximal run of the five ASCII whitespace characters replaced
// by one space, then cut to its first normalizedTextLimit code points (an invalid byte counting
// as one, U+FFFD). No trimming.
std::string normalizeText(std::string_view text);

class TextNormalizer {
 public:
  // Writes the text to `out`, which has room for the bytes of `limit` code points (at most
  // 4 * limit, and never more than the pieces hold) and `slack` bytes more, and its code points
  // to `units` as text::kernels::toCodeUnits writes them, which has room for `limit` + `slack`
  // units; it may overwrite the slack of both.
  TextNormalizer(char* out, char16_t* units, std::size_t limit)
      : out_(out), units_(units), limit_(limit) {}
  static constexpr std::size_t slack = text::kernels::plainCopySlack;

  // Adds the next piece of the text: valid UTF-8 made of whole characters (a run of whitespace
  // may go on from one piece into the next). Returns false once the limit is reached; pieces
  // after that add nothing.
  bool append(std::string_view piece);

  std::string_view text() const { return {out_, size_}; }
  std::u16string_view units() const { return {units_, codePoints_}; }
  std::size_t codePoints() const { return codePoints_; }
  bool full() const { return full_; }

 private:
  char* out_;
  char16_t* units_;
  std::size_t limit_;
  std::size_t size_ = 0;        // bytes written
  std::size_t codePoints_ = 0;  // code points written, a unit each
  bool inRun_ = false;          // the last byte written is the space of a whitespace run
  bool full_ = false;
};

}  // namespace library
