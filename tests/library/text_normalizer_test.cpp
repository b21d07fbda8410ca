#include "library/text_normalizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "library/sample_plan.h"
#include "reference/reference_normalize_text.h"
#include "text/byte_kernels.h"
#include "text/utf8.h"

namespace library {
namespace {

// The code units of a valid text, as the keyword matcher reads them.
std::u16string codeUnitsOf(std::string_view text) {
  std::u16string units(text.size() + text::kernels::codeUnitSlack, u'\0');
  units.resize(text::kernels::toCodeUnits(text, units.data()));
  return units;
}

// The text that a normaliser makes of the pieces; the code units it writes beside must be the
// text's own.
std::string normalizedInPieces(const std::vector<std::string>& pieces, size_t limit) {
  size_t total = 0;
  for (const std::string& piece : pieces) total += piece.size();
  std::string out(total + TextNormalizer::slack, '\0');
  std::u16string units(std::min(total, limit) + TextNormalizer::slack, u'\0');
  TextNormalizer normalizer(out.data(), units.data(), limit);
  for (const std::string& piece : pieces) normalizer.append(piece);
  EXPECT_TRUE(normalizer.units() == codeUnitsOf(normalizer.text())) << normalizer.text();
  return std::string(normalizer.text());
}

// Random texts of long plain stretches (which go many bytes a step), whitespace runs of every
// kind, other bytes below 0x21, and characters of every length, cut into random pieces at
// character boundaries (a run may go on from one piece into the next), with limits from 0 to past
// the end: the same as the reference, and the pieces' way as normalizeText's; and the code units
// written beside, the text's.
TEST(TextNormalizerTest, PiecesAndLimitsAgreeWithCollapsingThenCutting) {
  const std::string characters[] = {
      "中",   "文", "a", "é",  "😀",  "\u3000", "\v", std::string(1, '\0'),
      "\x1F", "!",  " ", "\t", "\n", "\r\n",   "\f", "  \n\t"};
  std::mt19937 random(20260614);
  std::uniform_int_distribution<size_t> pick(0, std::size(characters) - 1);
  for (int round = 0; round < 400; ++round) {
    std::vector<std::string> parts;
    const size_t length = round % 10 == 0 ? 600 : round % 70;
    for (size_t i = 0; i < length; ++i) {
      // Often a long run of one character, so that whole blocks are copied and cut.
      const std::string& c = characters[pick(random)];
      const size_t times = random() % 4 == 0 ? random() % 40 : 1;
      for (size_t t = 0; t < times; ++t) parts.push_back(c);
    }
    std::string text;
    for (const std::string& part : parts) text += part;
    std::vector<std::string> pieces(1);
    for (const std::string& part : parts) {
      if (random() % 9 == 0) pieces.emplace_back();
      pieces.back() += part;
    }
    const size_t codePoints = text::countCodePoints(text);
    for (size_t limit : {size_t{0}, size_t{1}, codePoints / 3, codePoints / 2, codePoints,
                         codePoints + 1, size_t{80000}}) {
      ASSERT_EQ(normalizedInPieces(pieces, limit), referenceNormalizeText(text, limit))
          << "round " << round << ", limit " << limit << ": " << text;
    }
    ASSERT_EQ(normalizeText(text), referenceNormalizeText(text)) << text;
  }
}

TEST(TextNormalizerTest, ReportsWhenFull) {
  std::string out(64, '\0');
  std::u16string units(64, u'\0');
  TextNormalizer normalizer(out.data(), units.data(), 3);
  EXPECT_TRUE(normalizer.append("a  "));       // "a " so far: 2 code points
  EXPECT_FALSE(normalizer.append(" \n中文"));  // the run goes on; then 中 fills it
  EXPECT_TRUE(normalizer.full());
  EXPECT_FALSE(normalizer.append("x"));
  EXPECT_EQ(normalizer.text(), "a 中");
  EXPECT_EQ(normalizer.codePoints(), 3u);
  EXPECT_TRUE(normalizer.units() == u"a 中");
}

TEST(NormalizeTextTest, Table) {
  struct Case {
    std::string Text;
    std::string Normalized;
  };
  // clang-format off
  const Case cases[] = {
      {"", ""},
      {"\r\n  a\tb", " a b"},
      {"a\n", "a "},
      {"\u3000\u3000他推开门。", "\u3000\u3000他推开门。"},  // U+3000 is no ASCII whitespace
      {"a\v\u00A0b", "a\v\u00A0b"},  // nor vertical tab, nor U+00A0
      {"a \f\r\n\t b", "a b"},
      {"head" + std::string(middleMarker) + " middle" + std::string(tailMarker) + "tail",
       "head [__MIDDLE_SAMPLE__] middle [__TAIL_SAMPLE__] tail"},
      {"a\xFF" "b", "a\uFFFDb"},  // an invalid byte: one U+FFFD
      {"\xE4\xB8 x", "\uFFFD\uFFFD x"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(normalizeText(c.Text), c.Normalized) << "text: " << c.Text;
  }
}

TEST(NormalizeTextTest, CutsAt80000CodePointsAfterCollapsing) {
  std::string text;
  for (int i = 0; i < 50000; ++i) text += "中  ";  // 2 code points each once collapsed
  const std::string normalized = normalizeText(text);
  EXPECT_EQ(text::countCodePoints(normalized), 80000u);
  EXPECT_EQ(normalized.substr(0, 8), "中 中 ");
  EXPECT_EQ(normalized.substr(normalized.size() - 4), "中 ");

  EXPECT_EQ(normalizeText(std::string(80001, '\xFF')).size(), 80000u * 3);
}

}  // namespace
}  // namespace library
