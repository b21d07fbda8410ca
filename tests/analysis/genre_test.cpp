#include "analysis/genre.h"

#include <string>

#include <gtest/gtest.h>

#include "test_texts.h"

namespace analysis {
namespace {

using testing::repeat;

TEST(GenreTest, InferGenre) {
  const KeywordMatcher matcher = buildTableKeywordMatcher();
  struct Case {
    std::string Title;
    std::string Text;
    std::string_view Genre;
  };
  const Case cases[] = {
      {"", "", "其他"},
      {"霸凌", "今天天气很好", "校园"},  // the title scores 12 in the scenario stage
      {"", "他是老板", "其他"},          // scenario row 都市 scores 1; 老板 is no genre keyword
      {"", "他们离婚了", "都市"},        // through the genre table
      {"", "他在直播", "悬疑"},          // genre rows 悬疑 and 都市 tie at 1: the first wins
      {"", "一台生物计算机", "科幻"},  // scenario row 科幻 scores 2: 生物计算机 and 计算机
      {"", "他想做皇帝", "古装"},      // scenario row 古装 scores 2: 做皇帝 and 皇帝
      {"", repeat("的", 8000) + "皇帝皇后", "古装"},  // the genre stage counts 皇 twice
      {"", repeat("的", 19998) + "AI", "科幻"},
      {"", repeat("的", 19999) + "AI", "其他"},  // AI ends past 20000 code points
      {"", "皇帝皇后，离婚前夫", "古装"},  // scenario rows 古装 and 都市 tie at 2: the first wins
      {"", "皇帝，离婚前夫", "都市"},
      {"总裁", "", "都市"},
      {"", "AI", "科幻"},
      {"", "Ai aI", "其他"},     // mixed case matches neither AI nor ai
      {"", "maintain", "科幻"},  // ai inside a Latin word, twice: scenario row 科幻
      // The sample markers stay in the text: the AI of TAIL counts while it lies within the cut.
      {"", "前文 [__TAIL_SAMPLE__] 后文", "科幻"},
      {"", "前文 [__MIDDLE_SAMPLE__] 后文", "其他"},
      {"", repeat("的", 20000) + " [__TAIL_SAMPLE__] ", "其他"},
      {"  霸凌", "", "校园"},  // the title is taken as given
      {"", "重生后我要复仇", "逆袭"},
      {"", "我的初恋", "情感"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inferGenre(matcher, c.Title, c.Text), c.Genre)
        << "title " << c.Title << ", text " << c.Text.substr(0, 120);
  }
}

TEST(GenreTest, MatchScenario) {
  const KeywordMatcher matcher = buildTableKeywordMatcher();
  struct Case {
    std::string Title;
    std::string Text;
    std::string_view Genre;  // empty: no scenario matches
  };
  const Case cases[] = {
      {"", "", ""},
      {"", "他是老板", ""},
      {"霸凌", "", "校园"},
      {"", "他们离婚了", ""},
      {"", "一台生物计算机", "科幻"},
      {"", repeat("的", 7996) + "皇帝皇后", "古装"},
      {"", repeat("的", 7997) + "皇帝皇后", ""},  // 皇后 ends past 8000 code points
      {"", repeat("的", 8000) + "皇帝皇后", ""},
      {"", "前文 [__TAIL_SAMPLE__] 后文", ""},  // AI scores 1, below the threshold
  };
  for (const Case& c : cases) {
    const ScenarioMatch match = matchScenario(matcher, c.Title, c.Text);
    EXPECT_EQ(match.Matched, !c.Genre.empty()) << c.Title << " / " << c.Text.substr(0, 120);
    EXPECT_EQ(match.Genre, c.Genre) << c.Title << " / " << c.Text.substr(0, 120);
  }
}

}  // namespace
}  // namespace analysis
