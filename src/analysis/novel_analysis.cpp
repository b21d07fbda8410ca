#include "analysis/novel_analysis.h"

#include "analysis/event_hits.h"
#include "analysis/genre.h"
#include "analysis/keyword_matcher.h"
#include "analysis/story_chain.h"

namespace analysis {

novelAnalysis analyzeNovel(std::string_view title, std::string_view text) {
  const KeywordMatcher& matcher = tableKeywordMatcher();
  KeywordScan titleScan, textScan;
  matcher.scan(title, titleScan);
  matcher.scan(text, textScan);
  return {inferGenre(titleScan, textScan),
          storyChainFromHits(title, text, eventHits(text, textScan))};
}

}  // namespace analysis
