#include "analysis/event_hits.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_texts.h"

namespace analysis {
namespace {

struct expectedHit {
  int64_t Position;
  int64_t Score;
  std::string_view Name;
  std::string_view Snippet;
};

TEST(EventHitsTest, HitsInEventTableOrder) {
  const KeywordMatcher matcher = buildTableKeywordMatcher();
  struct Case {
    std::string Text;
    std::vector<expectedHit> Hits;
  };
  const Case cases[] = {
      {"", {}},
      {"今天天气很好", {}},
      // 系统 twice, 穿越 and 剧情 once each; the earliest is 系统 at byte 12. 拒走原剧情 (完成剧情)
      // lies before 弹幕围观 but follows it in table order.
      {"第三章：系统上线 "
       "他们说我穿越了，系统提示我要完成剧情！弹幕刷了满屏，弹幕里有人说他是男主。",
       {{12, 4, "穿进虐文", "系统上线他们说我穿越了，系统提示我要完成剧情"},
        {82, 2, "弹幕围观", "弹幕刷了满屏，弹幕里有人说他是男主"},
        {67, 1, "拒走原剧情", "系统上线他们说我穿越了，系统提示我要完成剧情"}}},
      // 离婚书 counts for itself and for 离婚, which is listed first.
      {"他递来离婚书。", {{9, 2, "被迫离婚", "他递来离婚书"}}},
      // The earliest keyword of the row, whatever its place in the row.
      {"他很后悔，追悔莫及。", {{6, 2, "旧爱追悔", "他很后悔，追悔莫及"}}},
      // 悔婚 stands in two rows and counts in both.
      {"他悔婚了。她很羞辱。", {{3, 1, "婚礼悔婚", "他悔婚了"}, {3, 2, "退婚羞辱", "他悔婚了"}}},
  };
  for (const Case& c : cases) {
    const std::vector<eventHit> hits = eventHits(matcher, c.Text);
    ASSERT_EQ(hits.size(), c.Hits.size()) << c.Text;
    for (size_t i = 0; i < hits.size(); ++i) {
      EXPECT_EQ(hits[i].Position, c.Hits[i].Position) << c.Text << " hit " << i;
      EXPECT_EQ(hits[i].Score, c.Hits[i].Score) << c.Text << " hit " << i;
      EXPECT_EQ(hits[i].Name, c.Hits[i].Name) << c.Text << " hit " << i;
      EXPECT_EQ(hits[i].Snippet, c.Hits[i].Snippet) << c.Text << " hit " << i;
    }
  }
}

TEST(EventHitsTest, ScoresCountTheWholeText) {
  const KeywordMatcher matcher = buildTableKeywordMatcher();
  const std::string text = "他很后悔。" + testing::repeat("的", 30000) + "后悔。";
  const std::vector<eventHit> hits = eventHits(matcher, text);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].Score, 2);
  EXPECT_EQ(hits[0].Position, 6);
}

}  // namespace
}  // namespace analysis
