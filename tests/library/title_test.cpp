#include "library/title.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace library {
namespace {

std::string repeat(std::string_view piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out.append(piece);
  return out;
}

struct Case {
  std::string Path;
  std::string Sample;
  std::string Title;
};

void checkCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(titleFromPath(c.Path, c.Sample), c.Title)
        << "path: " << c.Path << "\nsample: " << c.Sample;
  }
}

TEST(TitleFromPathTest, CleanedFileNames) {
  checkCases({
      {"/books/001_《某书》(完结).txt", "", "《某书》"},  // 《》 are no brackets: 4 code points
      {"/books/【完结】某书.txt", "", "【完结】某书"},
      {"/books/2024-05 新书 [精校版].txt", "", "05 新书"},  // only the first number goes
      {"/books/(完结)001_某书.txt", "", "001_某书"},        // the number no longer leads
      {"/books/某书(上.txt", "", "某书(上"},                // no closing bracket
      {"/books/某书((上)).txt", "", "某书)"},               // shortest span; 3 code points, no line
      {"/books/某书[上）下.txt", "", "某书下"},             // the two brackets need not match
      {"/books/０１某书.txt", "", "０１某书"},              // full-width digits stay
      {"/books/12 The Long Road.txt", "", "The Long Road"},
      {"/books/#_,，、- 某书名字.txt", "", "某书名字"},
      {"/books/某书名字\u3000.txt", "", "某书名字"},  // White_Space trim covers U+3000
      {"/books/\u00A0某书名字\u2003.txt", "", "某书名字"},
      {"/books/某书名字.TXT", "", "某书名字"},          // any letter case of the extension
      {"/books/某书名.字.txt", "", "某书名.字"},        // only the last extension goes
      {"C:\\books\\001_某书名字.txt", "", "某书名字"},  // "\" separates too
      {"/books.d/某书名字", "", "某书名字"},            // a "." before a separator is no extension
      {"/books/" + repeat("字", 41) + ".txt", "", repeat("字", 41)},  // no upper limit
  });
}

TEST(TitleFromPathTest, ShortNamesSearchTheSample) {
  checkCases({
      // The chapter heading is skipped, the next line taken.
      {"/books/2024.txt", "第一章 开始\n他来了。\n", "他来了。"},
      {"/books/2024.txt", "", "2024"},  // empty cleaned name: the bare name
      // Whitespace and the label are removed from the line.
      {"/books/12 风起.txt", "书名 ： 风起长安\r\n第一章\r\n", "风起长安"},
      {"/books/12 风起.txt", "书名：风起\r\n第一章 开始\r\n", "风起"},  // no line: cleaned name
      {"/books/1.txt", "小说名:风起长安", "风起长安"},
      {"/books/1.txt", "标题：风起长安", "风起长安"},
      {"/books/1.txt", "##第3章 开始\n下一行内容", "下一行内容"},
      {"/books/1.txt", "第一百零一章 再见", "第一百零一章再见"},  // 零 is no numeral of a heading
      {"/books/1.txt", "第十二回 再见\n第2节\n第三集 完\n他推开门。", "他推开门。"},
      {"/books/1.txt", "再见 第一章 开始", "再见第一章开始"},  // a heading only counts at the start
      {"/books/1.txt", "\u3000\u3000他推开门。", "\u3000\u3000他推开门。"},  // 7 code points
      {"/books/1.txt", "\u3000书名：风起长安", "\u3000书名：风起长安"},      // indented: no label
      {"/books/1.txt", "\u3000第一章 开始", "\u3000第一章开始"},             // indented: no heading
      {"/books/1.txt", "1. 他来了\n", "1.他来了"},       // leading numbers stay in lines
      {"/books/1.txt", "（完）他来了", "（完）他来了"},  // and brackets
      {"/books/1.txt", "--他来了\n#%_,，、-他来了吗", "他来了吗"},
      {"/books/1.txt", "\r\n\r\n\n他 推 开 门\r\n", "他推开门"},
      // The ideographic-space name: the separator is not at the very start and stays.
      {"/books/\u3000_某书.txt", "", "_某书"},
      {"/books/\u3000_某书.txt", "他推开门。", "他推开门。"},
      {"/books/(完结).txt", "", "(完结)"},  // cleaned to nothing: the bare name
      {"/books/.txt", "", ""},              // the empty title
      {"/books/.txt", "短\n第一章 开始", ""},
      {"/books/.txt", "他推开门。", "他推开门。"},
  });
}

TEST(TitleFromPathTest, LineLengths) {
  checkCases({
      {"/books/1.txt", repeat("字", 3), "1"},
      {"/books/1.txt", repeat("字", 4), repeat("字", 4)},
      {"/books/1.txt", repeat("字", 40), repeat("字", 40)},
      {"/books/1.txt", repeat("字", 41), "1"},
      {"/books/1.txt", repeat("字", 41) + "\n" + repeat("文", 5), repeat("文", 5)},
      {"/books/1.txt", repeat("字 ", 41), "1"},  // 41 code points once the spaces are gone
  });
}

TEST(TitleFromPathTest, OnlyTheFirst2000CodePointsAreSearched) {
  checkCases({
      {"/books/1.txt", repeat("。", 1990) + "\n他推开门。", "他推开门。"},
      {"/books/1.txt", repeat("。", 1995) + "\n他推开门。", "他推开门"},  // cut inside the line
      {"/books/1.txt", repeat("。", 1996) + "\n他推开门。", "1"},
  });
}

TEST(TitleFromPathTest, InvalidBytesInTheNameCountAsOneCharacterEach) {
  checkCases({
      {"/books/\xFF\xFE书名.txt", "", "\uFFFD\uFFFD书名"},
      {"/books/某书(\xFF).txt", "", "某书"},
  });
}

TEST(TitleFromPathTest, SharedBetweenThreads) {
  std::vector<std::thread> threads;
  std::vector<std::string> titles(8);
  for (std::size_t i = 0; i < titles.size(); ++i) {
    threads.emplace_back([&titles, i] {
      for (int round = 0; round < 200; ++round) {
        titles[i] = titleFromPath("/books/2024.txt", "第一章 开始\n书名：风起长安\n");
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& title : titles) EXPECT_EQ(title, "风起长安");
}

}  // namespace
}  // namespace library
