/*
 * Scans the text, then the title, and derives genre and story chain from the stored counts. Both
 * overloads fill textScan_ before fromTextScan reads it.
 */
#include "analysis/novel_analysis.h"

#include "analysis/event_hits.h"
#include "analysis/genre.h"
#include "analysis/story_chain.h"

namespace analysis {

NovelAnalysis NovelAnalyzer::analyze(std::string_view title, std::string_view text) {
  // Enough for both results: genre reads only prefix counts, while event keywords, the tail, are
  // counted to the end.
  tableKeywordMatcher().scan(text, textScan_, KeywordMatcher::ScanEnd::tailKeywordsOnly);
  return fromTextScan(title, text);
}

NovelAnalysis NovelAnalyzer::analyze(std::string_view title, const text::CodeUnitText& text) {
  tableKeywordMatcher().scan(text, textScan_, KeywordMatcher::ScanEnd::tailKeywordsOnly);
  // The scan reports byte offsets, so the events need the bytes.
  return fromTextScan(title, text.bytes());
}

NovelAnalysis NovelAnalyzer::fromTextScan(std::string_view title, std::string_view text) {
  tableKeywordMatcher().scan(title, titleScan_);
  return {inferGenre(titleScan_, textScan_),
          storyChainFromHits(title, text, eventHits(text, textScan_))};
}

NovelAnalysis analyzeNovel(std::string_view title, std::string_view text) {
  return NovelAnalyzer().analyze(title, text);
}

}  // namespace analysis
