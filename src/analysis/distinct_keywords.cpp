/*
 * Numbers keywords through a map: a new one takes the next pattern number, a repeat gets its
 * earlier one, so a, b, a gives Patterns {a, b} and PatternOf {0, 1, 0}.
 */
#include "analysis/distinct_keywords.h"

#include <map>
#include <stdexcept>

namespace analysis {

DistinctKeywords findDistinctKeywords(std::span<const std::string_view> keywords) {
  DistinctKeywords distinct;
  std::map<std::string_view, uint16_t> patternIndex;
  for (std::string_view keyword : keywords) {
    if (keyword.empty()) throw std::invalid_argument("keywords: empty keyword");
    // Stops at 65535 patterns, so a uint16_t counter can still run past the last one.
    if (distinct.Patterns.size() == UINT16_MAX) {
      throw std::length_error("keywords: too many distinct keywords");
    }
    auto [at, added] =
        patternIndex.try_emplace(keyword, static_cast<uint16_t>(distinct.Patterns.size()));
    if (added) distinct.Patterns.push_back(keyword);
    distinct.PatternOf.push_back(at->second);
  }
  return distinct;
}

}  // namespace analysis
