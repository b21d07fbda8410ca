#include "analysis/snippet.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "analysis/keyword_tables.h"
#include "test_texts.h"
#include "text/utf8.h"

namespace analysis {
namespace {

using testing::repeat;

TEST(SnippetTest, CleanContextSnippet) {
  struct Case {
    std::string Text;
    std::string_view Keyword;  // cut at its first occurrence in the text
    std::string Snippet;
  };
  const Case cases[] = {
      // No terminator before the keyword and fewer than 28 code points: the window starts at the
      // beginning; the space goes, and so does the heading with its colon.
      {"第三章：系统上线 他们说我穿越了，系统提示我要完成剧情！弹幕刷了满屏。", "系统",
       "系统上线他们说我穿越了，系统提示我要完成剧情"},
      // Two adjacent terminators: the window starts after the second.
      {"你说什么！？第二章 他后悔了。", "后悔", "他后悔了"},
      {"前文\n他离婚了\r后文", "离婚", "他离婚了"},
      {"前文；他离婚了。", "离婚", "他离婚了"},
      // A 60-code-point sentence narrows to 18 code points before the keyword, the keyword and
      // what follows it: 23 code points, not moved back to fill 48.
      {"。" + repeat("天", 37) + repeat("地", 18) + "离婚了吧呢。", "离婚",
       repeat("地", 18) + "离婚了吧呢"},
      {"。" + repeat("天", 60) + "离婚。", "离婚", repeat("天", 18) + "离婚"},
      {"。" + repeat("天", 10) + "离婚" + repeat("地", 60) + "。", "离婚",
       repeat("天", 10) + "离婚" + repeat("地", 36)},
      // Without terminators: 28 code points back and 42 past the keyword, spaces counted.
      {repeat("天 ", 40) + "离婚" + repeat(" 地", 40), "离婚",
       repeat("天", 14) + "离婚" + repeat("地", 21)},
      // A keyword that cleaning takes apart: the first 48 code points.
      {repeat("天", 40) + "A B" + repeat("地", 50), "A B",
       repeat("天", 28) + "AB" + repeat("地", 18)},
      // A marker inside the window vanishes; one cut by the window's edge keeps its rest.
      {"他说 [__TAIL_SAMPLE__] 离婚吧。", "离婚", "他说离婚吧"},
      {"他说 [__MIDDLE_SAMPLE__] 离婚吧。", "离婚", "他说离婚吧"},
      {"前文 [__TAIL_SAMPLE__] " + repeat("天", 19) + "离婚了", "离婚",
       "AMPLE__]" + repeat("天", 19) + "离婚了"},
      {"离婚" + repeat("地", 30) + " [__MIDDLE_SAMPLE__] 后文", "离婚",
       "离婚" + repeat("地", 30) + "[__MIDDLE_S"},
      // Ideographic spaces are neither whitespace nor trimmed.
      {"。\u3000\u3000他离婚了。", "离婚", "\u3000\u3000他离婚了"},
      // One heading only; digits count; the heading is removed before trimming.
      {"第三章第三章 离婚。", "离婚", "第三章离婚"},
      {"第12回、 离婚。", "离婚", "离婚"},
      {"，第一章离婚。", "离婚", "第一章离婚"},
      // Trimming takes every character of the set from both ends.
      {"“……离婚，”", "离婚", "离婚"},
      {"‘\"离婚'’", "离婚", "离婚"},
      // Cleaned away entirely: the keyword itself.
      {"第一章：", "第一章", "第一章"},
      {"…", "…", "…"},
  };
  for (const Case& c : cases) {
    const size_t position = c.Text.find(c.Keyword);
    ASSERT_NE(position, std::string::npos) << c.Text;
    EXPECT_EQ(cleanContextSnippet(c.Text, position, c.Keyword), c.Snippet) << c.Text;
  }
}

TEST(SnippetTest, NeverHoldsATerminatorAndIsNeverEmpty) {
  std::mt19937 random(3303);
  std::uniform_int_distribution<size_t> length(1, 120);
  for (int round = 0; round < 300; ++round) {
    const std::string text = testing::randomKeywordText(random, length(random));
    for (std::string_view keyword : tableKeywords) {
      const size_t position = text.find(keyword);
      if (position == std::string::npos) continue;
      const std::string snippet = cleanContextSnippet(text, position, keyword);
      ASSERT_FALSE(snippet.empty()) << text;
      ASSERT_LE(text::countCodePoints(snippet), 48u) << text;
      for (std::string_view end : sentenceEnds) {
        ASSERT_EQ(snippet.find(end), std::string::npos) << snippet << " from " << text;
      }
    }
  }
}

}  // namespace
}  // namespace analysis
