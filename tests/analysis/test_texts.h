// Texts for the analysis tests: long runs of one piece, and random texts made of the table
// keywords themselves, pieces of them, words in which they overlap or nest, sentence terminators,
// sample markers, a little filler and stray bytes, so that overlapping, nested and shared
// keywords, cut keywords and invalid UTF-8 all occur often.
#pragma once

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/keyword_tables.h"
#include "text/utf8.h"
#include "text/utf8_validation.h"

namespace analysis::testing {

inline std::string repeat(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

inline const std::vector<std::string>& textPieces() {
  static const std::vector<std::string> pieces = [] {
    std::vector<std::string> out(tableKeywords.begin(), tableKeywords.end());
    for (std::string_view keyword : tableKeywords) {
      // The first code point of each keyword, the rest after it, and its first byte alone.
      const size_t firstEnd = text::byteOffsetOfCodePoint(keyword, 1);
      out.emplace_back(keyword.substr(0, firstEnd));
      out.emplace_back(keyword.substr(firstEnd == keyword.size() ? 0 : firstEnd));
      out.emplace_back(keyword.substr(0, 1));
    }
    for (const char* piece : {"奶奶奶",
                              "离婚书",
                              "生物计算机",
                              "做皇帝",
                              "全身换血",
                              "探险直播",
                              "婚礼当天悔婚",
                              "AI",
                              "Ai",
                              "aI",
                              "TAIL",
                              "coser",
                              "真千金",
                              "。",
                              "！",
                              "？",
                              "；",
                              "\n",
                              "\r",
                              " ",
                              " ",
                              "\xE3\x80\x80",
                              "“",
                              "”",
                              "，",
                              "第三章",
                              "的",
                              "他",
                              "她说",
                              "了",
                              "a",
                              "I",
                              " [__TAIL_SAMPLE__] ",
                              " [__MIDDLE_SAMPLE__] ",
                              "\xFF",
                              "\x80",
                              "\xE5",
                              "\xE5\xA9"}) {
      out.emplace_back(piece);
    }
    return out;
  }();
  return pieces;
}

// The pieces that are valid UTF-8 by themselves, so that any text of them is.
inline const std::vector<std::string>& validTextPieces() {
  static const std::vector<std::string> pieces = [] {
    std::vector<std::string> out;
    for (const std::string& piece : textPieces()) {
      if (text::isValidUtf8(piece)) out.push_back(piece);
    }
    out.push_back("😀");  // above U+FFFF
    return out;
  }();
  return pieces;
}

inline std::string randomKeywordText(std::mt19937& random, size_t pieces,
                                     const std::vector<std::string>& all = textPieces()) {
  std::uniform_int_distribution<size_t> pick(0, all.size() - 1);
  std::string out;
  for (size_t i = 0; i < pieces; ++i) out += all[pick(random)];
  return out;
}

}  // namespace analysis::testing
