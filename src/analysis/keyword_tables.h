// The three keyword tables of the story analysis: genreRules and scenarioRules decide a novel's
// genre (genre.h), eventRules finds its plot events (event_hits.h). Constant data, initialised
// before any code runs and only read afterwards, so any number of threads may read it. Row order
// breaks ties between rows and is the order of event hits; keyword order breaks ties between the
// keywords of one row. A keyword matches its exact bytes, case-sensitive, without word boundaries.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace analysis {

// The ordered keywords of one row, stored inline so that the tables need no static initialiser.
class KeywordList {
 public:
  static constexpr size_t capacity = 17;  // the longest row, genre row "都市"

  consteval KeywordList(std::initializer_list<std::string_view> keywords) : size_(keywords.size()) {
    if (keywords.size() > capacity) throw "a keyword row holds at most 17 keywords";
    size_t i = 0;
    for (std::string_view keyword : keywords) {
      if (keyword.empty()) throw "a keyword is never empty";
      words_[i++] = keyword;
    }
  }

  constexpr const std::string_view* begin() const { return words_.data(); }
  constexpr const std::string_view* end() const { return words_.data() + size_; }
  constexpr size_t size() const { return size_; }
  constexpr std::string_view operator[](size_t i) const { return words_[i]; }

 private:
  std::array<std::string_view, capacity> words_{};
  size_t size_;
};

struct genreRule {
  std::string_view Name;  // the genre label
  KeywordList Keywords;
};

struct scenarioRule {
  std::string_view Genre;  // the genre label the row stands for; several rows share a label
  KeywordList Keywords;
};

struct eventRule {
  std::string_view Name;  // the plot event; names are distinct
  KeywordList Keywords;
};

inline constexpr size_t genreKeywordCount = 88;
inline constexpr size_t scenarioKeywordCount = 72;
inline constexpr size_t eventKeywordCount = 118;

extern const std::array<genreRule, 8> genreRules;
extern const std::array<scenarioRule, 12> scenarioRules;
extern const std::array<eventRule, 26> eventRules;

// Every keyword of the three tables in one list: those of genreRules, then of scenarioRules, then
// of eventRules, each table row by row in keyword order. The table matcher (keyword_matcher.h) is
// built on this list, and a keyword's index in it is its id there; a keyword that stands in several
// rows ("直播", "悔婚", ...) has one id per row. A reader walks a table's rows and keywords in
// order, counting up from the table's base.
inline constexpr size_t genreKeywordBase = 0;
inline constexpr size_t scenarioKeywordBase = genreKeywordBase + genreKeywordCount;
inline constexpr size_t eventKeywordBase = scenarioKeywordBase + scenarioKeywordCount;
inline constexpr size_t tableKeywordCount = eventKeywordBase + eventKeywordCount;

extern const std::array<std::string_view, tableKeywordCount> tableKeywords;

}  // namespace analysis
