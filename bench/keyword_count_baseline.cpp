// The keyword matcher against counting each keyword by itself, over the same normalised texts.
//
// For each file the scan reads (library::txtFilesToScan), the normalised text is made as the scan
// makes it, read and decoded by the tests' plain reading (referenceReadTextSample), then
// normalizeText, untimed. Then, timed apart:
// - separately: what genre and events need, counted the obvious way, with repeated
//   std::string_view::find advancing past each match: the 72 scenario keywords in the first 8000
//   code points, the 88 genre keywords in the first 20000, and the 118 event keywords in the whole
//   text, each counted and then found once more for its first occurrence;
// - matcher: one pass of the table matcher (analysis::buildTableKeywordMatcher) that gives all
//   of it, past the genre prefix for the event keywords alone, as a scan reads a text; run after
//   the separate counts of the same text, in the caches they left.
// Every number of the two is compared, and a difference ends the program with status 1.
//
//   keyword_count_baseline <folder> [every]
//
// every: take only every n-th file (default 1; counting separately is slow). Prints one line:
// {"files": F, "text_bytes": B, "separately_seconds": S, "matcher_seconds": M, "ratio": S / M}.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/keyword_matcher.h"
#include "analysis/keyword_tables.h"
#include "library/folder_scan.h"
#include "library/text_normalizer.h"
#include "reference/reference_text_sample.h"
#include "text/utf8.h"

namespace {

using clock_type = std::chrono::steady_clock;

size_t countSeparately(std::string_view text, std::string_view keyword) {
  size_t count = 0;
  for (size_t at = text.find(keyword); at != std::string_view::npos;
       at = text.find(keyword, at + keyword.size())) {
    ++count;
  }
  return count;
}

// The numbers the analysis reads, by keyword id of analysis::tableKeywords: the count in the cut
// its table uses, and for event keywords also the first offset.
struct separateCounts {
  std::vector<size_t> Count = std::vector<size_t>(analysis::tableKeywordCount);
  std::vector<size_t> First = std::vector<size_t>(analysis::tableKeywordCount);
};

void countEachSeparately(std::string_view text, separateCounts& out) {
  using namespace analysis;
  const std::string scenarioText = text::firstRunes(text, scenarioTextCut);
  const std::string genreText = text::firstRunes(text, genreTextCut);
  for (size_t id = 0; id < tableKeywordCount; ++id) {
    const std::string_view keyword = tableKeywords[id];
    if (id < scenarioKeywordBase) {
      out.Count[id] = countSeparately(genreText, keyword);
    } else if (id < eventKeywordBase) {
      out.Count[id] = countSeparately(scenarioText, keyword);
    } else {
      out.Count[id] = countSeparately(text, keyword);
      out.First[id] = text.find(keyword);
    }
  }
}

bool sameNumbers(const separateCounts& separately, const analysis::KeywordScan& scan) {
  using namespace analysis;
  for (size_t id = 0; id < tableKeywordCount; ++id) {
    if (id < scenarioKeywordBase) {
      if (scan.countInPrefix(id, genrePrefix) != separately.Count[id]) return false;
    } else if (id < eventKeywordBase) {
      if (scan.countInPrefix(id, scenarioPrefix) != separately.Count[id]) return false;
    } else if (scan.count(id) != separately.Count[id] ||
               scan.firstOffset(id) != separately.First[id]) {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: keyword_count_baseline <folder> [every]\n");
    return 2;
  }
  const size_t every = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 1;
  const std::vector<std::string> paths = *library::txtFilesToScan(argv[1]);
  const analysis::KeywordMatcher matcher = analysis::buildTableKeywordMatcher();

  size_t files = 0, textBytes = 0;
  clock_type::duration separatelyTime{}, matcherTime{};
  separateCounts separately;
  analysis::KeywordScan scan;
  for (size_t i = 0; i < paths.size(); i += every) {
    const core::Expected<std::string> sample = library::referenceReadTextSample(paths[i]);
    if (!sample) continue;
    const std::string text = library::normalizeText(*sample);
    ++files;
    textBytes += text.size();

    auto start = clock_type::now();
    countEachSeparately(text, separately);
    separatelyTime += clock_type::now() - start;

    start = clock_type::now();
    matcher.scan(text, scan, analysis::KeywordMatcher::ScanEnd::tailKeywordsOnly);
    matcherTime += clock_type::now() - start;

    if (!sameNumbers(separately, scan)) {
      std::fprintf(stderr, "the matcher and the separate counts differ on %s\n", paths[i].c_str());
      return 1;
    }
  }
  const double s = std::chrono::duration<double>(separatelyTime).count();
  const double m = std::chrono::duration<double>(matcherTime).count();
  std::printf(
      "{\"files\": %zu, \"text_bytes\": %zu, \"separately_seconds\": %.6f, "
      "\"matcher_seconds\": %.6f, \"ratio\": %.1f}\n",
      files, textBytes, s, m, m > 0 ? s / m : 0.0);
  return 0;
}
