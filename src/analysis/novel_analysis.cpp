/*
 * Scans the text and then the title with one shared matcher, taking the genre from both scans and
 * the story chain from the text's event hits.
 */
#include "analysis/novel_analysis.h"

#include "analysis/event_hits.h"
#include "analysis/genre.h"
#include "analysis/story_chain.h"

namespace analysis {

NovelAnalysis NovelAnalyzer::analyze(std::string_view title, std::string_view text) {
  // The genre needs prefix counts only, but an event may occur anywhere, so past the last prefix
  // just the event keywords are sought.
  tableMatcher_.scan(text, textScan_, KeywordMatcher::ScanEnd::tailKeywordsOnly);
  return fromTextScan(title, text);
}

NovelAnalysis NovelAnalyzer::analyze(std::string_view title, const text::CodeUnitText& text) {
  tableMatcher_.scan(text, textScan_, KeywordMatcher::ScanEnd::tailKeywordsOnly);
  return fromTextScan(title, text.bytes());
}

NovelAnalysis NovelAnalyzer::fromTextScan(std::string_view title, std::string_view text) {
  tableMatcher_.scan(title, titleScan_);
  return {inferGenre(titleScan_, textScan_),
          storyChainFromHits(tableMatcher_, title, text, eventHits(text, textScan_))};
}

NovelAnalysis analyzeNovel(const KeywordMatcher& tableMatcher, std::string_view title,
                           std::string_view text) {
  // The result owns its strings, so it outlives this temporary analyzer.
  return NovelAnalyzer(tableMatcher).analyze(title, text);
}

}  // namespace analysis
