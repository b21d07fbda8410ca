/*
 * Pins the contents and layout of the keyword tables that the matcher, genre and event tests rely
 * on. The three rule tables are read row by row and checked for size, label order and the wording
 * of chosen rows. The flat list tableKeywords is then checked against them, since a keyword's
 * index there is the id a matcher built from that list counts it under. Adding, moving or dropping
 * a keyword therefore means updating the numbers here too.
 */
#include "analysis/keyword_tables.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "text/utf8_validation.h"

namespace analysis {
namespace {

using Words = std::vector<std::string_view>;

Words listOf(const KeywordList& keywords) { return Words(keywords.begin(), keywords.end()); }

// Sums row sizes, so a keyword standing in two rows counts twice, as it does in tableKeywords: 88
// + 72 + 118 = 278.
template <typename Table>
size_t keywordsIn(const Table& table) {
  size_t count = 0;
  for (const auto& row : table) count += row.Keywords.size();
  return count;
}

TEST(KeywordTablesTest, RowAndKeywordCounts) {
  EXPECT_EQ(genreRules.size(), 8u);
  EXPECT_EQ(keywordsIn(genreRules), 88u);
  EXPECT_EQ(scenarioRules.size(), 12u);
  EXPECT_EQ(keywordsIn(scenarioRules), 72u);
  EXPECT_EQ(eventRules.size(), 26u);
  EXPECT_EQ(keywordsIn(eventRules), 118u);
  EXPECT_EQ(tableKeywords.size(), 278u);
}

// Row order decides ties: a text whose only keyword is 直播 scores 1 for both 悬疑 and 都市, and
// inferGenre gives 悬疑 because its row comes first.
TEST(KeywordTablesTest, LabelsInTableOrder) {
  Words genres, scenarios;
  for (const genreRule& row : genreRules) genres.push_back(row.Name);
  for (const scenarioRule& row : scenarioRules) scenarios.push_back(row.Genre);
  EXPECT_EQ(genres, (Words{"悬疑", "古装", "穿书", "科幻", "萌宝", "都市", "情感", "逆袭"}));
  // Scenario labels repeat because one genre may have several rows, each with its own keywords;
  // the 12 rows name 8 genres.
  EXPECT_EQ(scenarios, (Words{"科幻", "古装", "古装", "萌宝", "萌宝", "都市", "都市", "都市",
                              "悬疑", "校园", "穿书", "逆袭"}));
  EXPECT_EQ(eventRules.front().Name, "穿进虐文");
  EXPECT_EQ(eventRules[11].Name, "被迫离婚");
  EXPECT_EQ(eventRules.back().Name, "独立离场");
}

TEST(KeywordTablesTest, RowsVerbatim) {
  EXPECT_EQ(listOf(genreRules[0].Keywords), (Words{"案", "凶", "尸", "诡", "谜", "匿名", "直播",
                                                   "失踪", "真相", "调查", "警", "线索"}));
  EXPECT_EQ(listOf(genreRules[3].Keywords),
            (Words{"AI", "ai", "人工智能", "计算机", "芯片", "算法", "未来", "机甲", "生物"}));
  EXPECT_EQ(listOf(genreRules[5].Keywords),
            (Words{"离婚", "总裁", "豪门", "公司", "继承", "合同", "前夫", "妻", "赘婿", "董事",
                   "投资", "职场", "疗愈血", "主播", "直播", "coser", "游戏"}));
  // 生物计算机 and the 计算机 inside it are both listed, so one occurrence of the longer word scores 2 for
  // the row.
  EXPECT_EQ(listOf(scenarioRules[0].Keywords),
            (Words{"AI", "ai", "人工智能", "生物计算机", "计算机", "芯片", "算法"}));
  EXPECT_EQ(listOf(scenarioRules[1].Keywords),
            (Words{"皇帝", "皇后", "皇宫", "公主", "太子", "王爷", "做皇帝"}));
  EXPECT_EQ(listOf(scenarioRules[11].Keywords),
            (Words{"重生", "觉醒", "复仇", "被害", "疯了", "杀疯"}));
  EXPECT_EQ(listOf(eventRules[0].Keywords),
            (Words{"穿越", "书穿", "虐文", "系统", "宿主", "剧情"}));
  EXPECT_EQ(listOf(eventRules[11].Keywords), (Words{"离婚", "离婚书", "净身出户", "前夫"}));
  EXPECT_EQ(listOf(eventRules[14].Keywords),
            (Words{"隐藏身份", "真实身份", "马甲", "继承人", "董事长", "千金", "少爷"}));
  EXPECT_EQ(listOf(eventRules[25].Keywords), (Words{"独立", "离开", "拒绝复合", "重新开始"}));
}

// An empty keyword is found at every position, so a count that advances by the keyword's length
// would never end. One that is not valid UTF-8 would make the matcher read by bytes in any text.
TEST(KeywordTablesTest, KeywordsAreValidUtf8AndNotEmpty) {
  for (std::string_view keyword : tableKeywords) {
    EXPECT_FALSE(keyword.empty());
    EXPECT_TRUE(text::isValidUtf8(keyword)) << keyword;
  }
}

TEST(KeywordTablesTest, EventNamesAreDistinct) {
  std::set<std::string_view> names;
  for (const eventRule& row : eventRules) EXPECT_TRUE(names.insert(row.Name).second) << row.Name;
}

// Each table owns the slice of tableKeywords from its base: the slice holds exactly the table's
// keywords, and it begins and ends with the table's first and last keyword.
TEST(KeywordTablesTest, EachTableHoldsItsSliceOfTableKeywords) {
  // Joins the rows in table order and keeps duplicates, so the comparison below also notices a
  // repeated keyword that is missing once.
  auto keywordsOf = [](const auto& table) {
    Words all;
    for (const auto& row : table) all.insert(all.end(), row.Keywords.begin(), row.Keywords.end());
    return all;
  };
  struct slice {
    const char* Table;
    Words Keywords;
    size_t Base;
    std::string_view First, Last;
  };
  const slice slices[] = {
      {"genre", keywordsOf(genreRules), genreKeywordBase, "案", "崛起"},
      {"scenario", keywordsOf(scenarioRules), scenarioKeywordBase, "AI", "杀疯"},
      {"event", keywordsOf(eventRules), eventKeywordBase, "穿越", "重新开始"},
  };
  size_t next = 0;
  for (const slice& s : slices) {
    // The slices must follow one another without gap or overlap: the bases are 0, 88 and 160, and
    // the last slice ends at 278.
    EXPECT_EQ(s.Base, next) << s.Table;
    next = s.Base + s.Keywords.size();
    // Stops the test here, because the iterators built next would otherwise run past the end of
    // tableKeywords.
    ASSERT_LE(next, tableKeywords.size()) << s.Table;
    Words inSlice(tableKeywords.begin() + s.Base, tableKeywords.begin() + next);
    EXPECT_EQ(inSlice.front(), s.First) << s.Table;
    EXPECT_EQ(inSlice.back(), s.Last) << s.Table;
    Words expected = s.Keywords;
    // Both sides are sorted, so order within a slice is left open except for its first and last
    // keyword, checked above.
    std::sort(inSlice.begin(), inSlice.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(inSlice, expected) << s.Table;
  }
  EXPECT_EQ(next, tableKeywordCount);
}

// A shared keyword has to count for both rows: 悔婚 in a text gives two event hits, one per row.
TEST(KeywordTablesTest, SharedKeywordsStandInBothRows) {
  auto has = [](const KeywordList& keywords, std::string_view word) {
    return std::find(keywords.begin(), keywords.end(), word) != keywords.end();
  };
  EXPECT_TRUE(has(genreRules[0].Keywords, "直播"));
  EXPECT_TRUE(has(genreRules[5].Keywords, "直播"));
  EXPECT_TRUE(has(eventRules[5].Keywords, "悔婚"));
  EXPECT_TRUE(has(eventRules[12].Keywords, "悔婚"));
}

}  // namespace
}  // namespace analysis
