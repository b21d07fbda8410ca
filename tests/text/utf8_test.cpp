#include "text/utf8.h"

#include <gtest/gtest.h>

#include "support/hex_bytes.h"
#include "text/utf8_validation.h"

#include <random>
#include <string>

namespace text {
namespace {

using testsupport::hex;

TEST(Utf8Test, DecodeCodePoint) {
  struct Case {
    std::string Text;
    char32_t CodePoint;
    // The step to the next code point. It is 1 for an invalid byte even when more bytes of its
    // sequence follow, so a caller steps through \xE4\xB8 one byte at a time and still reaches the
    // a behind it.
    size_t Length;
  };
  // clang-format off
  const Case cases[] = {
      {"a", 'a', 1},
      {std::string(1, '\0'), 0, 1},
      {"\xC2\x80", 0x80, 2},
      {"\xDF\xBF", 0x7FF, 2},
      {"\xE0\xA0\x80", 0x800, 3},
      {"中", 0x4E2D, 3},
      {"\xED\x9F\xBF", 0xD7FF, 3},
      {"\xEE\x80\x80", 0xE000, 3},
      {"\xEF\xBF\xBF", 0xFFFF, 3},
      {"\xF0\x90\x80\x80", 0x10000, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      // Each of these is an invalid byte: U+FFFD, length 1.
      {"\x80", replacementCharacter, 1},
      {"\xBF", replacementCharacter, 1},
      {"\xC0\x80", replacementCharacter, 1},          // overlong
      {"\xC1\xBF", replacementCharacter, 1},
      {"\xE0\x9F\xBF", replacementCharacter, 1},      // overlong
      {"\xED\xA0\x80", replacementCharacter, 1},      // surrogate
      {"\xF0\x8F\xBF\xBF", replacementCharacter, 1},  // overlong
      {"\xF4\x90\x80\x80", replacementCharacter, 1},  // above U+10FFFF
      {"\xF5\x80\x80\x80", replacementCharacter, 1},
      {"\xFF", replacementCharacter, 1},
      {"\xE4\xB8", replacementCharacter, 1},          // cut by the end
      {"\xE4\xB8" "a", replacementCharacter, 1},      // cut by another character
      {"\xF0\x9F\x98" "a", replacementCharacter, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    const DecodedCodePoint decoded = decodeCodePoint(c.Text, 0);
    EXPECT_EQ(decoded.CodePoint, c.CodePoint) << hex(c.Text);
    EXPECT_EQ(decoded.Length, c.Length) << hex(c.Text);
  }
}

TEST(Utf8Test, AppendUtf8) {
  std::string out;
  for (char32_t c : {char32_t{'a'}, char32_t{0x7FF}, char32_t{0x4E2D}, char32_t{0x1F600}}) {
    appendUtf8(out, c);
  }
  EXPECT_EQ(out, "a\u07FF中😀");
  out.clear();
  // A surrogate and a value above U+10FFFF have no UTF-8 form, so each is written as U+FFFD.
  appendUtf8(out, 0xD800);
  appendUtf8(out, 0x110000);
  EXPECT_EQ(out, "\uFFFD\uFFFD");
}

TEST(Utf8Test, CountsAndCuts) {
  EXPECT_EQ(countCodePoints(""), 0u);
  EXPECT_EQ(countCodePoints("a中😀"), 3u);
  EXPECT_EQ(countCodePoints("\xE4\xB8"), 2u);  // each invalid byte is one
  // One byte for a and three for 中 put the code point at index 2 at offset 4; a count past the end
  // gives the size, 1 + 3 + 4 = 8.
  EXPECT_EQ(byteOffsetOfCodePoint("a中😀", 2), 4u);
  EXPECT_EQ(byteOffsetOfCodePoint("a中😀", 9), 8u);
}

TEST(Utf8Test, FirstRunes) {
  struct Case {
    std::string Text;
    size_t N;
    // Can be longer than the text: two invalid bytes become two U+FFFD of three bytes each, 6
    // bytes in all.
    std::string First;
  };
  // clang-format off
  const Case cases[] = {
      {"", 3, ""},
      {"abc", 3, "abc"},
      {"ab", 3, "ab"},               // shorter than n: the same text
      {"中文小说", 2, "中文"},
      {"a😀b", 2, "a😀"},
      {"a\xFF" "b", 5, "a\uFFFDb"},  // a stray byte becomes U+FFFD
      {"a\xFF" "b", 2, "a\uFFFD"},
      {"\xE4\xB8" "a", 2, "\uFFFD\uFFFD"},
      {"  a\n", 4, "  a\n"},         // no trimming
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(firstRunes(c.Text, c.N), c.First) << hex(c.Text) << " n=" << c.N;
  }
}

// Counts and cuts take many bytes a step where the text is valid; against stepping with
// decodeCodePoint, on texts valid and not, cut at every count; on the valid ones, so do the forms
// for a text known to be valid.
TEST(Utf8Test, CountsAndCutsAgreeWithDecodingOnRandomTexts) {
  const std::string pieces[] = {"a", " ", "中", "😀", "é", "\xFF", "\x80", "\xE4\xB8", "文章"};
  std::mt19937 random(8766);
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const bool valid = round % 2 == 0;
    for (size_t i = 0; i < static_cast<size_t>(round % 60); ++i) {
      const std::string& piece = pieces[pick(random)];
      if (!valid || isValidUtf8(piece)) text += piece;
    }
    size_t runes = 0;
    std::string expected;  // the first `runes` code points, as firstRunes gives them
    for (size_t position = 0;; ++runes) {
      ASSERT_EQ(byteOffsetOfCodePoint(text, runes), position) << hex(text) << " n=" << runes;
      ASSERT_EQ(firstRunes(text, runes), expected) << hex(text) << " n=" << runes;
      if (position == text.size()) break;
      const DecodedCodePoint decoded = decodeCodePoint(text, position);
      if (decoded.Length == 1 && static_cast<unsigned char>(text[position]) >= 0x80) {
        appendUtf8(expected, replacementCharacter);
      } else {
        expected.append(text, position, decoded.Length);
      }
      position += decoded.Length;
    }
    EXPECT_EQ(countCodePoints(text), runes) << hex(text);
    EXPECT_EQ(byteOffsetOfCodePoint(text, runes + 5), text.size());
    if (valid) {  // the untested forms give the same on a valid text
      EXPECT_EQ(countCodePointsInValidText(text), runes) << hex(text);
      for (size_t n = 0; n <= runes + 1; ++n) {
        ASSERT_EQ(byteOffsetOfCodePointInValidText(text, n), byteOffsetOfCodePoint(text, n))
            << hex(text) << " n=" << n;
      }
    }
  }
}

}  // namespace
}  // namespace text
