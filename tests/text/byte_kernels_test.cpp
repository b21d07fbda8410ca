#include "text/byte_kernels.h"

#include <gtest/gtest.h>

#include "support/hex_bytes.h"
#include "text/utf8.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace text::kernels {
namespace {

using testsupport::hex;

// Texts in which every kernel meets each of its stops: characters of every length, whitespace
// and other bytes below 0x21, stray continuation and invalid bytes (not when `valid`), long plain
// stretches that go whole blocks at a time, at every length around the block sizes.
std::vector<std::string> randomTexts(bool valid = false) {
  const std::string pieces[] = {"中",
                                "文",
                                "a",
                                "é",
                                "😀",
                                "\u3000",
                                " ",
                                "\n",
                                "\t",
                                "\r\n",
                                std::string(1, '\0'),
                                "\x1F",
                                "!",
                                "\x80",
                                "\xFF",
                                "\xE4\xB8"};
  const std::size_t validPieces = std::size(pieces) - 3;
  std::mt19937 random(20261216);
  std::uniform_int_distribution<std::size_t> pick(0, (valid ? validPieces : std::size(pieces)) - 1);
  std::vector<std::string> texts;
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const std::size_t length = round % 50 == 0 ? 2000 : round % 97;
    while (text.size() < length) {
      // Runs of plain characters (the first five) of any length, so that the vector steps run
      // and stop anywhere, each followed by any piece.
      const std::size_t plain = random() % 3 == 0 ? 0 : random() % 48;
      for (std::size_t t = 0; t < plain; ++t) text += pieces[random() % 5];
      text += pieces[pick(random)];
    }
    if (!valid) text.resize(length);  // which may cut a character
    texts.push_back(text);
  }
  return texts;
}

// Long runs of ASCII and of three-byte characters, which the vector steps take whole, broken by
// each other, by the other lengths and by a space at every place.
std::vector<std::string> brokenRuns() {
  std::vector<std::string> texts;
  for (const char* breaker : {"a", "é", "中", "😀", "\u3000", " "}) {
    for (std::size_t run = 0; run < 40; ++run) {
      std::string chinese, ascii;
      for (std::size_t k = 0; k < run; ++k) chinese += k % 2 ? "文" : "中";
      ascii.assign(run, 'x');
      texts.push_back(chinese + breaker + chinese + "\uFFFF" + chinese);
      texts.push_back(ascii + breaker + ascii + chinese + ascii);
    }
  }
  return texts;
}

// The code units of a valid text, each code point decoded as text::decodeCodePoint decodes it and
// those above U+FFFF as unitAboveFFFF.
std::u16string decodedUnits(std::string_view text) {
  std::u16string units;
  for (std::size_t i = 0; i < text.size();) {
    const DecodedCodePoint decoded = decodeCodePoint(text, i);
    units += decoded.CodePoint > 0xFFFF ? unitAboveFFFF : static_cast<char16_t>(decoded.CodePoint);
    i += decoded.Length;
  }
  return units;
}

TEST(ByteKernelsTest, LeadsUpToTable) {
  struct Case {
    std::string Text;
    std::size_t N, Offset, Count;
  };
  // clang-format off
  const Case cases[] = {
      {"", 5, 0, 0},
      {"abc", 0, 0, 0},
      {"abc", 2, 2, 2},
      {"中文", 1, 3, 1},
      {"中文", 9, 6, 2},
      {"\x80\x80" "a", 0, 2, 0},  // continuation bytes count for nothing
      {std::string(40, 'a') + "中", 40, 40, 40},
      {std::string(40, 'a') + "中", 41, 43, 41},
  };
  // clang-format on
  for (const Case& c : cases) {
    for (auto leads : {leadsUpTo, portable::leadsUpTo}) {
      const LeadCount got = leads(c.Text, c.N);
      EXPECT_EQ(got.Offset, c.Offset) << hex(c.Text) << ", n " << c.N;
      EXPECT_EQ(got.Count, c.Count) << hex(c.Text) << ", n " << c.N;
    }
  }
}

TEST(ByteKernelsTest, CopyPlainStretchTable) {
  struct Case {
    std::string Text;
    std::size_t Room, Bytes, CodePoints;
  };
  const Case cases[] = {
      {"", 5, 0, 0},
      {" abc", 5, 0, 0},
      {"ab c", 5, 2, 2},
      {"中文\n", 5, 6, 2},
      {"中文", 1, 3, 1},  // the room ends before the next character
      {"中文", 0, 0, 0},
      {std::string(40, 'x') + "\t", 100, 40, 40},
      {std::string(40, 'x') + "\t", 33, 33, 33},
      {std::string(40, 'x') + "\t", 31, 31, 31},
      {"\u3000\u3000他推开门。他说：“好。”\n下一段", 100, 42, 14},
      {std::string(1, '\0') + "a", 5, 0, 0},
      {"!~", 5, 2, 2},  // 0x21 is the first byte that is copied
  };
  for (const Case& c : cases) {
    for (auto copy : {copyPlainStretch, portable::copyPlainStretch}) {
      std::string out(c.Text.size() + plainCopySlack, '\0');
      std::u16string units(c.Text.size() + plainCopySlack, u'\0');
      const PlainCopy got = copy(c.Text, out.data(), units.data(), c.Room);
      EXPECT_EQ(got.Bytes, c.Bytes) << hex(c.Text) << ", room " << c.Room;
      EXPECT_EQ(got.CodePoints, c.CodePoints) << hex(c.Text) << ", room " << c.Room;
      EXPECT_EQ(out.substr(0, got.Bytes), c.Text.substr(0, got.Bytes)) << hex(c.Text);
      EXPECT_TRUE(units.substr(0, got.CodePoints) == decodedUnits(c.Text.substr(0, got.Bytes)))
          << hex(c.Text);
    }
  }
}

// The code units of valid texts: each code point decoded as text::decodeCodePoint decodes it, those
// above U+FFFF as unitAboveFFFF, by both kernels, at every start (the vector steps begin at the
// first byte, so the starts shift the sequences against the blocks).
TEST(ByteKernelsTest, CodeUnitsAreTheDecodedCodePoints) {
  RecordProperty("instruction_set", instructionSet());
  std::vector<std::string> texts = randomTexts();
  for (const std::string& text : brokenRuns()) texts.push_back(text);
  for (const std::string& text : texts) {
    if (!portable::isValidUtf8(text)) continue;
    for (std::size_t start = 0; start < std::min<std::size_t>(text.size(), 4); ++start) {
      const std::string_view from = std::string_view(text).substr(start);
      if (!portable::isValidUtf8(from)) continue;
      const std::u16string expected = decodedUnits(from);
      for (auto convert : {toCodeUnits, portable::toCodeUnits}) {
        std::u16string units(from.size() + codeUnitSlack, u'\0');
        units.resize(convert(from, units.data()));
        ASSERT_EQ(units, expected) << hex(from);
      }
      // And back: the units stand for as many bytes as the text has.
      for (auto length : {utf8Length, portable::utf8Length}) {
        ASSERT_EQ(length(expected), from.size()) << hex(from);
      }
    }
  }
}

// This processor's kernels and their portable twins give the same answers on the same texts, at
// every start of a block and with every bound.
TEST(ByteKernelsTest, ThisProcessorsKernelsEqualTheirTwins) {
  RecordProperty("instruction_set", instructionSet());
  std::mt19937 random(7);
  for (const std::string& text : randomTexts()) {
    ASSERT_EQ(isValidUtf8(text), portable::isValidUtf8(text)) << hex(text);
    std::size_t leads = portable::leadsUpTo(text, text.size()).Count;
    for (std::size_t bound :
         {std::size_t{0}, std::size_t{1}, leads / 3, leads / 2, leads - leads / 5, leads, leads + 1,
          std::size_t(random() % (leads + 1))}) {
      const LeadCount fast = leadsUpTo(text, bound);
      const LeadCount twin = portable::leadsUpTo(text, bound);
      ASSERT_EQ(fast.Offset, twin.Offset) << hex(text) << ", n " << bound;
      ASSERT_EQ(fast.Count, twin.Count) << hex(text) << ", n " << bound;
    }
  }
  // The plain stretch, which takes valid texts only: from every character of the first 17 bytes.
  std::vector<std::string> validTexts = randomTexts(true);
  for (const std::string& text : brokenRuns()) validTexts.push_back(text);
  for (const std::string& text : validTexts) {
    const std::size_t codePoints = countCodePoints(text);
    for (std::size_t start = 0; start < std::min<std::size_t>(text.size(), 17); ++start) {
      const std::string_view from = std::string_view(text).substr(start);
      if (!portable::isValidUtf8(from)) continue;
      for (std::size_t room : {std::size_t{0}, std::size_t{1}, codePoints / 3, codePoints / 2,
                               codePoints, std::size_t(random() % (codePoints + 1))}) {
        std::string fastOut(from.size() + plainCopySlack, '\0'), twinOut = fastOut;
        std::u16string fastUnits(from.size() + plainCopySlack, u'\0'), twinUnits = fastUnits;
        const PlainCopy fast = copyPlainStretch(from, fastOut.data(), fastUnits.data(), room);
        const PlainCopy twin =
            portable::copyPlainStretch(from, twinOut.data(), twinUnits.data(), room);
        ASSERT_EQ(fast.Bytes, twin.Bytes) << hex(from) << ", room " << room;
        ASSERT_EQ(fast.CodePoints, twin.CodePoints) << hex(from) << ", room " << room;
        ASSERT_EQ(fastOut.substr(0, fast.Bytes), twinOut.substr(0, twin.Bytes)) << hex(from);
        ASSERT_TRUE(fastUnits.substr(0, fast.CodePoints) == twinUnits.substr(0, twin.CodePoints))
            << hex(from) << ", room " << room;
      }
    }
  }
}

}  // namespace
}  // namespace text::kernels
