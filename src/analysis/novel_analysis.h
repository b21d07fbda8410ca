// Genre and story chain of one novel together, from one keyword pass over its text: what
// inferGenre and buildStoryChain give for the same title and text, the text read once for both.
// Pure; safe to call from any number of threads.
#pragma once

#include <string>
#include <string_view>

#include "analysis/keyword_matcher.h"

namespace analysis {

struct NovelAnalysis {
  std::string Genre;  // inferGenre(title, text)
  std::string Chain;  // buildStoryChain(title, Genre, text)
};

// `tableMatcher` is the one buildTableKeywordMatcher gives.
NovelAnalysis analyzeNovel(const KeywordMatcher& tableMatcher, std::string_view title,
                           std::string_view text);

// analyzeNovel for one novel after another, keeping the keyword scans' storage between them.
// Not for two threads at once; each scan has its own. The matcher must outlive the analyzer.
class NovelAnalyzer {
 public:
  explicit NovelAnalyzer(const KeywordMatcher& tableMatcher) : tableMatcher_(tableMatcher) {}

  NovelAnalysis analyze(std::string_view title, std::string_view text);
  // The same for a text whose code points are already converted: the same answer, sooner.
  NovelAnalysis analyze(std::string_view title, const text::CodeUnitText& text);

 private:
  // The analysis once textScan_ holds the scan of `text`.
  NovelAnalysis fromTextScan(std::string_view title, std::string_view text);

  const KeywordMatcher& tableMatcher_;
  KeywordScan titleScan_, textScan_;
};

}  // namespace analysis
