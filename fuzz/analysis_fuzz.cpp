// The story analysis on any text: a title and a text made of arbitrary bytes, invalid UTF-8
// included. Bytes before the first NUL are the title, the rest the text.
//
// Properties: every event hit lies inside the text, scores at least 1 and has a snippet that is
// not empty and holds no sentence terminator; the genre is one of the ten labels; the chain is
// the placeholder or at most five distinct, non-empty beats of at most 32 code points; and the
// one-pass analysis agrees with the genre and chain computed on their own.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/event_hits.h"
#include "analysis/genre.h"
#include "analysis/novel_analysis.h"
#include "analysis/snippet.h"
#include "analysis/story_chain.h"
#include "fuzz_check.h"
#include "utf8_reference.h"

namespace {

constexpr std::array<std::string_view, 10> genreLabels = {"悬疑", "古装", "穿书", "科幻", "萌宝",
                                                          "都市", "情感", "逆袭", "校园", "其他"};
constexpr std::string_view chainSeparator = " -> ";
constexpr std::string_view noChain = "正文线索不足";

bool holdsSentenceEnd(std::string_view text) {
  for (std::string_view end : analysis::sentenceEnds) {
    if (text.find(end) != std::string_view::npos) return true;
  }
  return false;
}

std::vector<std::string_view> chainNodes(std::string_view chain) {
  std::vector<std::string_view> nodes;
  for (;;) {
    const size_t separator = chain.find(chainSeparator);
    nodes.push_back(chain.substr(0, separator));
    if (separator == std::string_view::npos) return nodes;
    chain.remove_prefix(separator + chainSeparator.size());
  }
}

// Built once for the run, as the service builds it once for its scans.
const analysis::KeywordMatcher tableMatcher = analysis::buildTableKeywordMatcher();

void checkHits(std::string_view text) {
  for (const analysis::eventHit& hit : analysis::eventHits(tableMatcher, text)) {
    FUZZ_CHECK(hit.Position >= 0 && static_cast<uint64_t>(hit.Position) < text.size());
    FUZZ_CHECK(hit.Score >= 1);
    FUZZ_CHECK(!hit.Snippet.empty());
    FUZZ_CHECK(!holdsSentenceEnd(hit.Snippet));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  const std::string_view title =
      nul == std::string_view::npos ? std::string_view() : input.substr(0, nul);
  const std::string_view text = nul == std::string_view::npos ? input : input.substr(nul + 1);

  checkHits(text);
  checkHits(std::string(title) + " " + std::string(text));  // the chain's fallback text

  const std::string genre = analysis::inferGenre(tableMatcher, title, text);
  FUZZ_CHECK(std::find(genreLabels.begin(), genreLabels.end(), genre) != genreLabels.end());

  const std::string chain = analysis::buildStoryChain(tableMatcher, title, genre, text);
  // A ">" in the input could put the separator inside a beat; without one the split is exact.
  if (chain != noChain && input.find('>') == std::string_view::npos) {
    const std::vector<std::string_view> nodes = chainNodes(chain);
    FUZZ_CHECK(nodes.size() <= 5);
    for (size_t i = 0; i < nodes.size(); ++i) {
      FUZZ_CHECK(!nodes[i].empty());
      FUZZ_CHECK(fuzzing::codePoints(nodes[i]) <= 32);
      // (In invalid UTF-8 the deletions inside a beat can join stray bytes into a terminator.)
      if (fuzzing::isStrictUtf8(input)) FUZZ_CHECK(!holdsSentenceEnd(nodes[i]));
      for (size_t j = 0; j < i; ++j) FUZZ_CHECK(nodes[i] != nodes[j]);
    }
  }

  const analysis::NovelAnalysis together = analysis::analyzeNovel(tableMatcher, title, text);
  FUZZ_CHECK(together.Genre == genre);
  FUZZ_CHECK(together.Chain == chain);
  return 0;
}
