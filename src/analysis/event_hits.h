// The plot events of a text: for each row of eventRules whose keywords occur, one hit with the
// earliest occurrence, the total number of occurrences and a context snippet. Pure; safe to call
// from any number of threads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/keyword_matcher.h"

namespace analysis {

struct eventHit {
  int64_t Position;       // byte offset of the earliest occurrence of any of the event's keywords
  int64_t Score;          // occurrences of all of the event's keywords in the text; at least 1
  std::string_view Name;  // the event's name in eventRules (constant storage)
  std::string Snippet;    // cleanContextSnippet at Position for the keyword found there; not empty
};

// The hits of `text`, in event-table order; empty when no event keyword occurs. Of keywords that
// first occur at the same offset, the snippet is cut for the one listed first. `tableMatcher` is
// the one buildTableKeywordMatcher gives.
std::vector<eventHit> eventHits(const KeywordMatcher& tableMatcher, std::string_view text);

// The same for a caller that has already scanned the whole text with the table matcher, at least
// for its tail keywords (the event keywords).
std::vector<eventHit> eventHits(std::string_view text, const KeywordScan& textScan);

}  // namespace analysis
