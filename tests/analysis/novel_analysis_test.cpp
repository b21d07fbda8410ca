/*
 * Checks that analyzeNovel, which returns genre and story chain together, agrees with inferGenre
 * and buildStoryChain called one after the other. Fixed examples come first, then random short and
 * long texts, all through one matcher.
 */
#include "analysis/novel_analysis.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "analysis/genre.h"
#include "analysis/story_chain.h"
#include "test_texts.h"

namespace analysis {
namespace {

// The genre inferred here is passed on to buildStoryChain, so the chain is compared for the genre
// the separate path found, not for the one analyzeNovel reports.
void expectSameAsSeparately(const KeywordMatcher& matcher, std::string_view title,
                            std::string_view text) {
  const NovelAnalysis analysis = analyzeNovel(matcher, title, text);
  const std::string genre = inferGenre(matcher, title, text);
  EXPECT_EQ(analysis.Genre, genre) << title << " / " << text;
  EXPECT_EQ(analysis.Chain, buildStoryChain(matcher, title, genre, text)) << title << " / " << text;
}

TEST(NovelAnalysisTest, EqualsInferGenreAndBuildStoryChain) {
  const KeywordMatcher matcher = buildTableKeywordMatcher();
  expectSameAsSeparately(matcher, "", "");
  expectSameAsSeparately(matcher, "霸凌", "今天天气很好");
  // The title alone holds keywords here, 前夫 among them, while the text has none.
  expectSameAsSeparately(matcher, "前夫后悔了", "今天天气很好");
  expectSameAsSeparately(matcher, "重生之豪门千金",
                         "第一章 重生 我重生了。她说：“离婚吧！”前夫看不起我，我只能净身出户。");
  std::mt19937 random(2026);
  std::uniform_int_distribution<size_t> length(0, 60);
  for (int round = 0; round < 300; ++round) {
    // Short titles and texts, so that texts without any event keyword occur too.
    expectSameAsSeparately(matcher, testing::randomKeywordText(random, length(random) % 4),
                           testing::randomKeywordText(random, length(random) % 12));
  }
  // Long enough for the scenario and genre cuts to matter, which the short rounds never reach.
  std::uniform_int_distribution<size_t> longLength(6000, 14000);
  for (int round = 0; round < 4; ++round) {
    expectSameAsSeparately(matcher, testing::randomKeywordText(random, 3),
                           testing::randomKeywordText(random, longLength(random)));
  }
}

}  // namespace
}  // namespace analysis
