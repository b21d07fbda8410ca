// The genre label of a novel, by keyword scoring in two stages: the scenario table first, which
// must reach a minimum score, then the genre table, which falls back to "其他". Pure functions of
// their arguments and the constant tables; safe to call from any number of threads.
#pragma once

#include <string>
#include <string_view>

#include "analysis/keyword_matcher.h"

namespace analysis {

struct ScenarioMatch {
  std::string_view Genre;  // the matched row's label (constant storage); empty when none matched
  bool Matched;
};

// The genre of a novel from its title and its normalised text sample, both taken as given: one of
// "悬疑", "古装", "穿书", "科幻", "萌宝", "都市", "情感", "逆袭", "校园" or "其他". `tableMatcher`
// is the one buildTableKeywordMatcher gives, as for every function here that takes one.
std::string inferGenre(const KeywordMatcher& tableMatcher, std::string_view title,
                       std::string_view text);

// The scenario stage alone: the label of the first scenario row with the highest score, where a
// row scores 12 per occurrence of its keywords in the title and 1 per occurrence in the first
// scenarioTextCut code points of the text; no match when the highest score is below 2.
ScenarioMatch matchScenario(const KeywordMatcher& tableMatcher, std::string_view title,
                            std::string_view text);

// The same for a caller that has already scanned the title and the text with the table matcher,
// the text at least through its last prefix.
std::string inferGenre(const KeywordScan& title, const KeywordScan& text);
ScenarioMatch matchScenario(const KeywordScan& title, const KeywordScan& text);

}  // namespace analysis
