/*
 * Walks the event rules and the scan's keyword ids in step to sum each row's counts and cut a
 * snippet at its earliest match; the matcher overload only makes the scan first.
 */
#include "analysis/event_hits.h"

#include "analysis/keyword_tables.h"
#include "analysis/snippet.h"

namespace analysis {

std::vector<eventHit> eventHits(std::string_view text, const KeywordScan& textScan) {
  std::vector<eventHit> hits;
  size_t id = eventKeywordBase;
  for (const eventRule& row : eventRules) {
    size_t total = 0;
    size_t earliest = KeywordScan::npos;
    std::string_view chosen;
    for (std::string_view keyword : row.Keywords) {
      const size_t count = textScan.count(id);
      const size_t first = textScan.firstOffset(id);
      // Advances before the skip below: ids run on across rows, so a missed step would shift the
      // counts of later keywords.
      ++id;
      if (count == 0) continue;
      total += count;
      if (first < earliest) {  // strictly: the keyword listed first wins a tie
        earliest = first;
        chosen = keyword;
      }
    }
    if (total == 0) continue;
    hits.push_back({static_cast<int64_t>(earliest), static_cast<int64_t>(total), row.Name,
                    cleanContextSnippet(text, earliest, chosen)});
  }
  return hits;
}

std::vector<eventHit> eventHits(const KeywordMatcher& tableMatcher, std::string_view text) {
  KeywordScan textScan;
  tableMatcher.scan(text, textScan, KeywordMatcher::ScanEnd::tailKeywordsOnly);
  return eventHits(text, textScan);
}

}  // namespace analysis
