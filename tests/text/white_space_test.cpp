/*
 * Checks two different notions of white space: the five ASCII characters matched by a regular
 * expression and a byte test, and the wider Unicode set, which trimming removes from both ends of
 * a UTF-8 text.
 */
#include "text/white_space.h"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

TEST(WhiteSpaceTest, WhitespaceRunIsTheFiveAsciiCharacters) {
  // The vertical tab, U+00A0 and U+3000 must survive; each whole run becomes one underscore.
  std::string text = "a\t\n\f\r b\vc\u00A0d\u3000e  ";
  RE2::GlobalReplace(&text, whitespaceRun, "_");
  EXPECT_EQ(text, "a_b\vc\u00A0d\u3000e_");
  for (char c : std::string("\t\n\f\r ")) EXPECT_TRUE(isAsciiWhitespace(c)) << int(c);
  // The explicit length 3 keeps the NUL and the 'a' after it in the string.
  for (char c : std::string("\v\0a", 3)) EXPECT_FALSE(isAsciiWhitespace(c)) << int(c);
}

TEST(WhiteSpaceTest, UnicodeWhiteSpace) {
  for (char32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028,
                     0x2029, 0x202F, 0x205F, 0x3000}) {
    EXPECT_TRUE(isUnicodeWhiteSpace(c)) << std::hex << static_cast<unsigned>(c);
  }
  // 0x200B and 0x3001 come right after accepted values, so they catch a range that ends too late.
  for (char32_t c : {0x00, 0x1F, 0x180E, 0x200B, 0xFEFF, 0x3001}) {
    EXPECT_FALSE(isUnicodeWhiteSpace(c)) << std::hex << static_cast<unsigned>(c);
  }
}

TEST(WhiteSpaceTest, Trim) {
  struct Case {
    std::string Text;
    std::string Trimmed;
  };
  // Trimming stops at the first thing that is not white space, so a stray last byte also protects
  // the U+3000 before it.
  const Case cases[] = {
      {"", ""},
      {" \t", ""},
      {"\u3000\u3000某书\u3000", "某书"},
      {"\u00A0\u2003a b\u205F\u0085", "a b"},
      {"\xFF a \xFF", "\xFF a \xFF"},  // an invalid byte is no white space
      {"a\u3000\x80", "a\u3000\x80"},
      {" \xE3\x80", "\xE3\x80"},  // a cut U+3000 is no white space
  };
  for (const Case& c : cases) EXPECT_EQ(trimUnicodeWhiteSpace(c.Text), c.Trimmed) << c.Text;
}

}  // namespace
}  // namespace text
