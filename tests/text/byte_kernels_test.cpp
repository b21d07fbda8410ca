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
// and other bytes below 0x21, stray continuation and invalid bytes, long plain stretches that go
// whole blocks at a time, at every length around the block sizes.
std::vector<std::string> randomTexts() {
  const std::string pieces[] = {"中", "文", "a", "é", "😀", "\u3000", " ", "\n", "\t", "\r\n",
                                std::string(1, '\0'), "\x1F", "!", "\x80", "\xFF", "\xE4\xB8"};
  std::mt19937 random(20261216);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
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
    text.resize(length);
    texts.push_back(text);
  }
  return texts;
}

TEST(ByteKernelsTest, LeadsUpToTable) {
  struct Case {
    std::string Text;
    std::size_t N, Offset, Count;
  };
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
  for (const Case& c : cases) {
    for (auto leads : {leadsUpTo, portable::leadsUpTo}) {
      const LeadCount got = leads(c.Text, c.N);
      EXPECT_EQ(got.Offset, c.Offset) << hex(c.Text) << ", n " << c.N;
      EXPECT_EQ(got.Count, c.Count) << hex(c.Text) << ", n " << c.N;
    }
  }
}

TEST(ByteKernelsTest, CopyPlainBytesTable) {
  struct Case {
    std::string Text;
    std::size_t Room, Bytes, CodePoints;
  };
  const Case cases[] = {
      {"", 5, 0, 0},
      {" abc", 5, 0, 0},
      {"ab c", 5, 2, 2},
      {"中文\n", 5, 6, 2},
      {"中文", 1, 3, 1},  // the room ends before the next lead byte
      {"a\x80\x80" "b", 1, 3, 1},
      {std::string(40, 'x') + "\t", 100, 40, 40},
      {std::string(40, 'x') + "\t", 33, 33, 33},
      {std::string(1, '\0') + "a", 5, 0, 0},
      {"!~", 5, 2, 2},  // 0x21 is the first byte that is copied
  };
  for (const Case& c : cases) {
    for (auto copy : {copyPlainBytes, portable::copyPlainBytes}) {
      std::string out(c.Text.size() + plainCopySlack, '\0');
      const PlainCopy got = copy(c.Text, out.data(), c.Room);
      EXPECT_EQ(got.Bytes, c.Bytes) << hex(c.Text) << ", room " << c.Room;
      EXPECT_EQ(got.CodePoints, c.CodePoints) << hex(c.Text) << ", room " << c.Room;
      EXPECT_EQ(out.substr(0, got.Bytes), c.Text.substr(0, got.Bytes)) << hex(c.Text);
    }
  }
}

// The code units of valid texts: each code point decoded as text::decodeCodePoint decodes it, those
// above U+FFFF as unitAboveFFFF, by both kernels, at every start (the vector steps begin at the
// first byte, so the starts shift the sequences against the blocks).
TEST(ByteKernelsTest, CodeUnitsAreTheDecodedCodePoints) {
  RecordProperty("instruction_set", instructionSet());
  // Besides the random texts, long runs of ASCII and of three-byte characters, which the vector
  // steps take whole, broken by each other and by the other lengths at every place.
  std::vector<std::string> texts = randomTexts();
  for (const char* breaker : {"a", "é", "中", "😀", "\u3000"}) {
    for (std::size_t run = 0; run < 40; ++run) {
      std::string chinese, ascii;
      for (std::size_t k = 0; k < run; ++k) chinese += k % 2 ? "文" : "中";
      ascii.assign(run, 'x');
      texts.push_back(chinese + breaker + chinese + "\uFFFF" + chinese);
      texts.push_back(ascii + breaker + ascii + chinese + ascii);
    }
  }
  for (const std::string& text : texts) {
    if (!portable::isValidUtf8(text)) continue;
    for (std::size_t start = 0; start < std::min<std::size_t>(text.size(), 4); ++start) {
      const std::string_view from = std::string_view(text).substr(start);
      if (!portable::isValidUtf8(from)) continue;
      std::u16string expected;
      for (std::size_t i = 0; i < from.size();) {
        const DecodedCodePoint decoded = decodeCodePoint(from, i);
        expected += decoded.CodePoint > 0xFFFF ? unitAboveFFFF
                                               : static_cast<char16_t>(decoded.CodePoint);
        i += decoded.Length;
      }
      for (auto convert : {toCodeUnits, portable::toCodeUnits}) {
        std::u16string units(from.size() + codeUnitSlack, u'\0');
        units.resize(convert(from, units.data()));
        ASSERT_EQ(units, expected) << hex(from);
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
    for (std::size_t bound : {std::size_t{0}, std::size_t{1}, leads / 3, leads / 2, leads - leads / 5,
                              leads, leads + 1, std::size_t(random() % (leads + 1))}) {
      const LeadCount fast = leadsUpTo(text, bound);
      const LeadCount twin = portable::leadsUpTo(text, bound);
      ASSERT_EQ(fast.Offset, twin.Offset) << hex(text) << ", n " << bound;
      ASSERT_EQ(fast.Count, twin.Count) << hex(text) << ", n " << bound;

      std::string fastOut(text.size() + plainCopySlack, '\0');
      std::string twinOut(text.size(), '\0');
      const std::size_t start = bound % 17 < text.size() ? bound % 17 : 0;
      const std::string_view from = std::string_view(text).substr(start);
      const PlainCopy fastCopy = copyPlainBytes(from, fastOut.data(), bound);
      const PlainCopy twinCopy = portable::copyPlainBytes(from, twinOut.data(), bound);
      ASSERT_EQ(fastCopy.Bytes, twinCopy.Bytes) << hex(text) << ", room " << bound;
      ASSERT_EQ(fastCopy.CodePoints, twinCopy.CodePoints) << hex(text) << ", room " << bound;
      ASSERT_EQ(fastOut.substr(0, fastCopy.Bytes), twinOut.substr(0, twinCopy.Bytes)) << hex(text);
    }
  }
}

}  // namespace
}  // namespace text::kernels
