#include "analysis/story_chain.h"

#include <string>

#include <gtest/gtest.h>

namespace analysis {
namespace {

TEST(StoryChainTest, BuildStoryChain) {
  const KeywordMatcher matcher = buildTableKeywordMatcher();
  struct Case {
    std::string_view Title;
    std::string_view Text;
    std::string_view Chain;
  };
  const Case cases[] = {
      {"重生之豪门千金",
       "第一章 重生 我重生了。她说：“离婚吧！”前夫看不起我，我只能净身出户。三年后，我成了集团的"
       "继承人；奶奶却突然离世了。原来这一切都是他的阴谋！",
       "说：离婚吧 -> 前夫看不起我，我只能净身出户 -> 三年后，我成了集团的继承人 -> "
       "奶奶却突然离世了 -> 原来这一切都是他的阴谋"},
      {"", "今天天气很好", "正文线索不足"},
      {"", "", "正文线索不足"},
      // No hit in the text: title, space and text; deleting the title leaves the text part.
      {"前夫后悔了", "今天天气很好", "今天天气很好"},
      // 他 goes, then the title, then the trailing colon.
      {"离婚", "他说：离婚。", "说"},
      // Equal positions: the higher score first; the identical node of 婚礼悔婚 is dropped.
      {"", "他悔婚了。她很羞辱。", "悔婚了"},
      // Keyed 弹幕 although it holds 系统; the 穿进虐文 node repeats it and is dropped.
      {"", "弹幕刷屏，都说系统坏了。系统让我完成剧情。",
       "弹幕刷屏，都说系统坏了 -> 系统让我完成剧情"},
      // Two nodes keyed 系统: only the first.
      {"", "系统上线了。系统判定违规。", "系统上线了"},
      // Six acceptable nodes: the first five.
      {"", "他离婚了。她很后悔。我要复仇。他背叛了我。她被冤枉了。我决定离开。",
       "离婚了 -> 很后悔 -> 要复仇 -> 背叛了我 -> 被冤枉了"},
      // A node that becomes empty takes no place.
      {"离婚", "离婚。", "正文线索不足"},
      {"离婚", "离婚。他很后悔。", "很后悔"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(buildStoryChain(matcher, c.Title, "其他", c.Text), c.Chain)
        << c.Title << " / " << c.Text;
    EXPECT_EQ(buildStoryChain(matcher, c.Title, "古装", c.Text), c.Chain) << "the genre has no say";
  }
}

TEST(StoryChainTest, CompressChainNode) {
  struct Case {
    std::string_view Snippet;
    std::string_view Title;
    std::string_view Node;
  };
  const Case cases[] = {
      {"她说：“离婚吧", "", "说：离婚吧"},
      {"“我走了", "", "走了"},  // the quote goes before the lead word is tested
      // Each lead word once, in list order.
      {"他们走了", "", "们走了"},
      {"我们走了", "", "们走了"},
      {"于是他走了", "", "他走了"},
      {"我他她走了", "", "走了"},
      {"我他她", "", ""},
      {"看到这里，我笑了", "", "我笑了"},
      // The title: every occurrence in one pass; what the deletions bring together stays.
      {"离离婚婚", "离婚", "离婚"},
      {"离婚，离婚，好", "离婚", "好"},
      {"他说：离婚", "离婚", "说"},
      {"说", "", "说"},
      {"【系统】（提示）“好”'a'\"b\"[c](d)", "", "系统提示好abcd"},
      {"‘好’", "", "‘好’"},  // curly single quotes are neither stripped nor trimmed
      {" ，好。 ", "", "好"},
      {"…好…", "", "好"},
      {"天天天天天天天天天天天天天天天天天天天天天天天天天天天天天天天天天天天天天天天天", "",
       "天天天天天天天天天天天天天天天天天天天天天天天天天天天天天天天天"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compressChainNode("被迫离婚", c.Snippet, c.Title), c.Node)
        << c.Snippet << " / " << c.Title;
  }
}

TEST(StoryChainTest, ChainSemanticKey) {
  struct Case {
    std::string_view Node;
    std::string_view Key;
  };
  const Case cases[] = {
      {"弹幕刷屏，都说系统坏了", "弹幕"},
      {"系统让我完成剧情", "系统"},
      {"奶奶的初恋", "奶奶"},
      {"初恋是男主", "男主"},
      {"取了疗愈血", "疗愈血"},
      {"没有主题", "没有主题"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(chainSemanticKey(c.Node), c.Key) << c.Node;
}

}  // namespace
}  // namespace analysis
