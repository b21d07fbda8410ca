#include "analysis/keyword_matcher.h"

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/keyword_tables.h"
#include "test_texts.h"
#include "text/utf8.h"
#include "text/utf8_validation.h"

namespace analysis {
namespace {

// The obvious way: repeated find, advancing past each match.
size_t countSeparately(std::string_view text, std::string_view keyword) {
  size_t count = 0;
  for (size_t at = text.find(keyword); at != std::string_view::npos;
       at = text.find(keyword, at + keyword.size())) {
    ++count;
  }
  return count;
}

// Every number of `scan` against counting each keyword by itself, the prefixes cut by firstRunes:
// the prefix counts of all keywords, and the whole-text numbers of those the scan reads to the end
// (for ScanEnd::tailKeywordsOnly, the ids from `firstTailKeyword` on).
void expectSameAsSeparately(const KeywordScan& scan, std::span<const std::string_view> keywords,
                            std::span<const size_t> prefixes, std::string_view text,
                            KeywordMatcher::ScanEnd end = KeywordMatcher::ScanEnd::endOfText,
                            size_t firstTailKeyword = 0) {
  std::vector<std::string> prefixTexts;
  for (size_t codePoints : prefixes) prefixTexts.push_back(text::firstRunes(text, codePoints));
  for (size_t id = 0; id < keywords.size(); ++id) {
    const std::string_view keyword = keywords[id];
    for (size_t prefix = 0; prefix < prefixes.size(); ++prefix) {
      ASSERT_EQ(scan.countInPrefix(id, prefix), countSeparately(prefixTexts[prefix], keyword))
          << "keyword " << keyword << ", prefix " << prefixes[prefix] << ", text " << text;
    }
    if (end == KeywordMatcher::ScanEnd::lastPrefix) continue;
    if (end == KeywordMatcher::ScanEnd::tailKeywordsOnly && id < firstTailKeyword) continue;
    ASSERT_EQ(scan.count(id), countSeparately(text, keyword)) << keyword << " in " << text;
    ASSERT_EQ(scan.firstOffset(id), text.find(keyword)) << keyword << " in " << text;
  }
}

TEST(KeywordMatcherTest, CountsEachKeywordWithoutOverlap) {
  struct Case {
    std::string_view Text;
    std::string_view Keyword;
    size_t Count;
    size_t First;
  };
  const Case cases[] = {
      {"奶奶奶", "奶奶", 1, 0},
      {"奶奶奶奶", "奶奶", 2, 0},
      {"她奶奶奶", "奶奶", 1, 3},
      {"离婚书", "离婚", 1, 0},
      {"离婚书", "离婚书", 1, 0},
      {"生物计算机", "生物计算机", 1, 0},
      {"生物计算机", "计算机", 1, 6},
      {"做皇帝", "皇帝", 1, 3},
      {"AI Ai aI ai", "AI", 1, 0},
      {"AI Ai aI ai", "ai", 1, 9},
      {"maintain", "ai", 2, 1},
      {"aaaa", "aa", 2, 0},
      {"aaa", "aa", 1, 0},
      {"今天天气很好", "奶奶", 0, KeywordScan::npos},
      {"", "奶奶", 0, KeywordScan::npos},
  };
  std::vector<std::string_view> keywords;
  for (const Case& c : cases) keywords.push_back(c.Keyword);
  const KeywordMatcher matcher(keywords, {});
  KeywordScan scan;
  for (size_t id = 0; id < std::size(cases); ++id) {
    const Case& c = cases[id];
    matcher.scan(c.Text, scan);
    EXPECT_EQ(scan.count(id), c.Count) << c.Keyword << " in " << c.Text;
    EXPECT_EQ(scan.firstOffset(id), c.First) << c.Keyword << " in " << c.Text;
  }
}

TEST(KeywordMatcherTest, AKeywordListedTwiceHasTwoIdsWithTheSameNumbers) {
  const std::string_view keywords[] = {"直播", "悔婚", "直播"};
  const KeywordMatcher matcher(keywords, {});
  EXPECT_EQ(matcher.keywordCount(), 3u);
  KeywordScan scan;
  matcher.scan("他悔婚了，直播时又直播", scan);
  EXPECT_EQ(scan.count(0), 2u);
  EXPECT_EQ(scan.count(2), 2u);
  EXPECT_EQ(scan.firstOffset(0), scan.firstOffset(2));
  EXPECT_EQ(scan.count(1), 1u);
}

TEST(KeywordMatcherTest, PrefixesCountCodePointsAndOccurrencesEndingWithinThem) {
  const std::string_view keywords[] = {"AB", "离婚"};
  const size_t prefixes[] = {0, 1, 2, 3, 4, 9};
  const KeywordMatcher matcher(keywords, prefixes);
  struct Case {
    std::string_view Text;
    size_t inPrefix[2][6];  // per keyword, per prefix
  };
  // clang-format off
  const Case cases[] = {
      {"AB离婚", {{0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 1}}},
      // 0xE5 0xA9 before 离 are two code points, each byte one.
      {"\xE5\xA9离婚", {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 1}}},
      {"A\xFF" "AB", {{0, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 0, 0}}},
  };
  // clang-format on
  KeywordScan scan;
  for (const Case& c : cases) {
    matcher.scan(c.Text, scan);
    for (size_t id = 0; id < 2; ++id) {
      for (size_t prefix = 0; prefix < std::size(prefixes); ++prefix) {
        EXPECT_EQ(scan.countInPrefix(id, prefix), c.inPrefix[id][prefix])
            << keywords[id] << " within " << prefixes[prefix] << " code points of " << c.Text;
      }
    }
    expectSameAsSeparately(scan, keywords, prefixes, c.Text);
  }
}

TEST(KeywordMatcherTest, AScanToTheLastPrefixStopsThere) {
  const std::string_view keywords[] = {"离婚"};
  const size_t prefixes[] = {2};
  const KeywordMatcher matcher(keywords, prefixes);
  KeywordScan scan;
  matcher.scan("离婚离婚", scan, KeywordMatcher::ScanEnd::lastPrefix);
  EXPECT_EQ(scan.countInPrefix(0, 0), 1u);
  EXPECT_EQ(scan.count(0), 1u);
  matcher.scan("离婚离婚", scan);
  EXPECT_EQ(scan.countInPrefix(0, 0), 1u);
  EXPECT_EQ(scan.count(0), 2u);
}

// Past the prefixes only the tail keywords are looked for; a keyword that stands both before the
// tail and in it is a tail keyword.
TEST(KeywordMatcherTest, PastThePrefixesOnlyTheTailKeywordsAreRead) {
  const std::string_view keywords[] = {"离婚", "直播", "直播", "奶奶"};
  const size_t prefixes[] = {3};
  const KeywordMatcher matcher(keywords, prefixes, 2);
  KeywordScan scan;
  // The second 奶奶 begins within the prefix and ends past it.
  const std::string_view text = "离婚奶奶奶离婚直播直播奶奶";
  matcher.scan(text, scan, KeywordMatcher::ScanEnd::tailKeywordsOnly);
  EXPECT_EQ(scan.countInPrefix(0, 0), 1u);
  EXPECT_EQ(scan.count(0), 1u);  // not read past the prefix
  for (size_t id : {1u, 2u}) {
    EXPECT_EQ(scan.countInPrefix(id, 0), 0u);
    EXPECT_EQ(scan.count(id), 2u);
    EXPECT_EQ(scan.firstOffset(id), std::string_view("离婚奶奶奶离婚").size());
  }
  EXPECT_EQ(scan.countInPrefix(3, 0), 0u);
  EXPECT_EQ(scan.count(3), 2u);
  EXPECT_EQ(scan.firstOffset(3), std::string_view("离婚").size());
}

TEST(KeywordMatcherTest, EqualsCountingEachKeywordSeparatelyOnShortRandomTexts) {
  const size_t prefixes[] = {0, 1, 2, 5, 13, 40, 100};
  const KeywordMatcher matcher(tableKeywords, prefixes);
  std::mt19937 random(20260614);
  std::uniform_int_distribution<size_t> length(0, 80);
  KeywordScan scan;  // reused, as a scan of many files reuses it
  for (int round = 0; round < 400; ++round) {
    const std::string text = testing::randomKeywordText(random, length(random));
    matcher.scan(text, scan);
    expectSameAsSeparately(scan, tableKeywords, prefixes, text);
    if (HasFatalFailure()) return;
  }
}

// A long valid UTF-8 text, or one converted beforehand, is read by code points, any other by
// bytes: both ways, short and long texts, around both cuts and past them, to the end or to the
// last prefix.
TEST(KeywordMatcherTest, ValidTextsReadByCodePointsEqualCountingEachKeywordSeparately) {
  const size_t shortPrefixes[] = {0, 1, 2, 5, 13, 40, 100};
  const KeywordMatcher shortMatcher(tableKeywords, shortPrefixes, eventKeywordBase);
  const size_t tablePrefixes[] = {scenarioTextCut, genreTextCut};
  const KeywordMatcher tableMatcher = buildTableKeywordMatcher();
  std::mt19937 random(20261216);
  KeywordScan scan;
  text::CodeUnitText units;
  for (int round = 0; round < 300; ++round) {
    const bool isLong = round % 25 == 0;
    const size_t pieces = isLong ? 3000 + random() % 11000 : random() % 81;
    const std::string text = testing::randomKeywordText(random, pieces, testing::validTextPieces());
    ASSERT_TRUE(text::isValidUtf8(text));
    const KeywordMatcher::ScanEnd ends[] = {KeywordMatcher::ScanEnd::endOfText,
                                            KeywordMatcher::ScanEnd::lastPrefix,
                                            KeywordMatcher::ScanEnd::tailKeywordsOnly};
    const auto end = ends[round % 3];
    const KeywordMatcher& matcher = isLong ? tableMatcher : shortMatcher;
    const auto prefixes =
        isLong ? std::span<const size_t>(tablePrefixes) : std::span<const size_t>(shortPrefixes);
    matcher.scan(text, scan, end);  // by code points when long, else by bytes
    expectSameAsSeparately(scan, tableKeywords, prefixes, text, end, eventKeywordBase);
    units.assign(text);
    matcher.scan(units, scan, end);  // by code points
    expectSameAsSeparately(scan, tableKeywords, prefixes, text, end, eventKeywordBase);
    if (HasFatalFailure()) return;
  }
}

TEST(KeywordMatcherTest, KeywordsThatAreNotValidUtf8AreReadByBytesInAnyText) {
  const std::string_view keywords[] = {"离婚", "\xE5\xA9", "AI"};
  const KeywordMatcher matcher(keywords, {});
  KeywordScan scan;
  for (std::string_view text : {"婚离婚AI", "\xE5\xA9离婚", "AAI离婚离婚"}) {
    matcher.scan(text, scan);
    expectSameAsSeparately(scan, keywords, {}, text);
  }
}

TEST(KeywordMatcherTest, TheTableMatcherEqualsCountingEachKeywordSeparatelyOnLongRandomTexts) {
  const size_t prefixes[] = {scenarioTextCut, genreTextCut};
  const KeywordMatcher matcher = buildTableKeywordMatcher();
  ASSERT_EQ(matcher.keywordCount(), tableKeywordCount);
  ASSERT_EQ(matcher.prefixCount(), 2u);
  std::mt19937 random(8766);
  std::uniform_int_distribution<size_t> length(3000, 14000);  // around both cuts and past them
  KeywordScan scan;
  for (int round = 0; round < 8; ++round) {
    const std::string text = testing::randomKeywordText(random, length(random));
    const auto end =
        round % 2 ? KeywordMatcher::ScanEnd::lastPrefix : KeywordMatcher::ScanEnd::endOfText;
    matcher.scan(text, scan, end);
    expectSameAsSeparately(scan, tableKeywords, prefixes, text, end);
    if (HasFatalFailure()) return;
  }
}

// A text of shortestSymbolsForPasses symbols (bytes, or code points when it is valid UTF-8) or
// more is read by several passes at once, each over its own stretch of the text. A keyword placed
// at every offset around each border between stretches (across it, just before, and within the
// first symbols after it, which the pass before reports), and a run of overlapping ones across a
// border, are each counted once and right: by bytes (the text ends in an invalid byte) and by code
// points (a valid text, whose stretches are counted in code points).
enum class Alphabet { bytes, codePoints };

// The symbols of a word: its bytes, or its code points.
std::vector<std::string> symbolsOf(std::string_view word, Alphabet read) {
  std::vector<std::string> symbols;
  for (size_t offset = 0; offset < word.size();) {
    const size_t length = read == Alphabet::bytes ? 1 : text::decodeCodePoint(word, offset).Length;
    symbols.emplace_back(word.substr(offset, length));
    offset += length;
  }
  return symbols;
}

class KeywordsAroundTheBordersTest
    : public ::testing::TestWithParam<std::tuple<Alphabet, const char*, size_t, const char*>> {};

TEST_P(KeywordsAroundTheBordersTest, AreCountedOnceAndRight) {
  const auto [read, filler, size, keyword] = GetParam();
  const KeywordMatcher matcher = buildTableKeywordMatcher();
  const size_t prefixes[] = {scenarioTextCut, genreTextCut};
  const size_t stretch = (size + KeywordMatcher::passes - 1) / KeywordMatcher::passes;
  const auto longest = static_cast<int>(symbolsOf("九十九朵玫瑰", read).size());
  const auto keywordSymbols = static_cast<int>(symbolsOf(keyword, read).size());
  // `size` symbols of filler (by bytes, the filler's bytes over and over).
  std::vector<std::string> base;
  while (base.size() < size) {
    for (std::string& symbol : symbolsOf(filler, read)) base.push_back(std::move(symbol));
  }
  base.resize(size);
  KeywordScan scan;
  for (int shift = -keywordSymbols; shift <= longest + 1; ++shift) {
    std::vector<std::string> symbols = base;
    auto place = [&](size_t at, std::string_view word) {
      for (std::string& symbol : symbolsOf(word, read)) symbols[at++] = std::move(symbol);
    };
    for (size_t k = 1; k < KeywordMatcher::passes; ++k) place(k * stretch + shift, keyword);
    // Overlapping occurrences across the first border.
    place(stretch - (read == Alphabet::bytes ? 7 : 3), "奶奶奶奶奶");
    if (read == Alphabet::bytes) symbols.back() = "\xFF";
    std::string text;
    for (const std::string& symbol : symbols) text += symbol;
    matcher.scan(text, scan);
    expectSameAsSeparately(scan, tableKeywords, prefixes, text);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(
    KeywordMatcherTest, KeywordsAroundTheBordersTest,
    ::testing::Combine(::testing::Values(Alphabet::bytes, Alphabet::codePoints),
                       ::testing::Values("x", "的"),
                       ::testing::Values(KeywordMatcher::shortestSymbolsForPasses,
                                         KeywordMatcher::shortestSymbolsForPasses + 3, 9001u,
                                         20011u),
                       ::testing::Values("九十九朵玫瑰", "奶奶", "AI", "信")));

// Past the prefixes the tail keywords alone are read, from the longest one's length before the
// prefixes' end: a keyword placed at every offset around that end, and a run of overlapping ones
// across it, by code points (a valid text) and by bytes (one that ends in an invalid byte), in a
// text long enough that both parts are read in stretches.
TEST(KeywordMatcherTest, KeywordsAroundTheEndOfThePrefixesWhenTheTailIsReadAlone) {
  const KeywordMatcher matcher = buildTableKeywordMatcher();
  const size_t prefixes[] = {scenarioTextCut, genreTextCut};
  constexpr int longest = 6;  // code points of 九十九朵玫瑰, the longest event keyword
  KeywordScan scan;
  for (const char* filler : {"x", "的"}) {
    for (bool valid : {true, false}) {
      // 奶奶 an event keyword, 信 a genre keyword, 离婚 both.
      for (std::string_view keyword : {"九十九朵玫瑰", "奶奶奶奶奶", "信", "离婚"}) {
        const auto keywordPoints = static_cast<int>(text::countCodePoints(keyword));
        for (int shift = -keywordPoints - 1; shift <= longest + 1; ++shift) {
          std::string text;
          for (int i = 0; i < static_cast<int>(genreTextCut) + shift; ++i) text += filler;
          text += keyword;
          while (text.size() < 3 * genreTextCut) text += filler;
          if (!valid) text.back() = '\xFF';
          matcher.scan(text, scan, KeywordMatcher::ScanEnd::tailKeywordsOnly);
          expectSameAsSeparately(scan, tableKeywords, prefixes, text,
                                 KeywordMatcher::ScanEnd::tailKeywordsOnly, eventKeywordBase);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

}  // namespace
}  // namespace analysis
