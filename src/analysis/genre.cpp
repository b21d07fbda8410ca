/*
 * Scores table rows by weighted keyword counts and picks the best label. Both stages read the same
 * two scans: the scenario stage decides if it reaches its threshold, otherwise the genre stage
 * does. The overloads taking a matcher make the scans and pass them on.
 */
#include "analysis/genre.h"

#include "analysis/keyword_tables.h"

namespace analysis {

namespace {

constexpr size_t scenarioTitleWeight = 12;
constexpr size_t scenarioThreshold = 2;
constexpr size_t genreTitleWeight = 8;
constexpr std::string_view defaultGenre = "其他";

// The score of one row whose keywords have the ids from `id` on; advances `id` past them.
size_t rowScore(const KeywordList& keywords, size_t& id, const KeywordScan& title,
                size_t titleWeight, const KeywordScan& text, size_t textPrefix) {
  // `textPrefix` is the index of a prefix given to the matcher, not a length. Rows must be scored
  // in table order without gaps, because `id` carries over to the next row.
  size_t score = 0;
  for (size_t k = 0; k < keywords.size(); ++k, ++id) {
    score += titleWeight * title.count(id) + text.countInPrefix(id, textPrefix);
  }
  return score;
}

// The title is read whole, the text no further than the genre prefix.
void scan(const KeywordMatcher& matcher, std::string_view title, std::string_view text,
          KeywordScan& titleScan, KeywordScan& textScan) {
  matcher.scan(title, titleScan);
  // Both stages read the text's counts only by prefix, so nothing after the last prefix can change
  // a score.
  matcher.scan(text, textScan, KeywordMatcher::ScanEnd::lastPrefix);
}

}  // namespace

ScenarioMatch matchScenario(const KeywordScan& title, const KeywordScan& text) {
  size_t bestScore = 0;
  const scenarioRule* bestRow = nullptr;
  size_t id = scenarioKeywordBase;
  for (const scenarioRule& row : scenarioRules) {
    const size_t score =
        rowScore(row.Keywords, id, title, scenarioTitleWeight, text, scenarioPrefix);
    if (score > bestScore) {  // strictly: the first row wins a tie
      bestScore = score;
      bestRow = &row;
    }
  }
  // One text occurrence scores 1 and fails; two, or a single title occurrence (12), pass. Passing
  // also means bestRow was set.
  if (bestScore < scenarioThreshold) return {"", false};
  return {bestRow->Genre, true};
}

std::string inferGenre(const KeywordScan& title, const KeywordScan& text) {
  const ScenarioMatch scenario = matchScenario(title, text);
  if (scenario.Matched) return std::string(scenario.Genre);

  std::string_view genre = defaultGenre;
  size_t bestScore = 0;
  size_t id = genreKeywordBase;
  for (const genreRule& row : genreRules) {
    const size_t score = rowScore(row.Keywords, id, title, genreTitleWeight, text, genrePrefix);
    // There is no threshold here: a single text occurrence replaces the default, which stays only
    // when all rows score 0. Ties keep the earlier row.
    if (score > bestScore) {
      bestScore = score;
      genre = row.Name;
    }
  }
  return std::string(genre);
}

ScenarioMatch matchScenario(const KeywordMatcher& tableMatcher, std::string_view title,
                            std::string_view text) {
  KeywordScan titleScan, textScan;
  scan(tableMatcher, title, text, titleScan, textScan);
  return matchScenario(titleScan, textScan);
}

std::string inferGenre(const KeywordMatcher& tableMatcher, std::string_view title,
                       std::string_view text) {
  KeywordScan titleScan, textScan;
  scan(tableMatcher, title, text, titleScan, textScan);
  return inferGenre(titleScan, textScan);
}

}  // namespace analysis
