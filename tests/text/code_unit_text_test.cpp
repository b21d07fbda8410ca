#include "text/code_unit_text.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "text/byte_kernels.h"
#include "text/utf8.h"

namespace text {
namespace {

// Texts of every character length and of lengths around the conversion's vector steps, each
// converted into the same object, reused: every code point's unit, and its byte offset counted
// from the start and from the code point before, are checked against decoding.
TEST(CodeUnitTextTest, UnitsAndByteOffsetsAreThoseOfDecoding) {
  const std::string pieces[] = {"a", "é", "中", "😀", " ", "\u3000"};
  std::mt19937 random(1216);
  CodeUnitText converted;
  for (std::size_t length : {0u, 1u, 7u, 31u, 32u, 33u, 100u, 3000u}) {
    for (int round = 0; round < 3; ++round) {
      std::string text;
      while (text.size() < length) text += pieces[random() % std::size(pieces)];
      converted.assign(text);
      ASSERT_EQ(converted.bytes(), text);
      std::size_t index = 0, offset = 0;
      for (; offset < text.size(); ++index) {
        const DecodedCodePoint decoded = decodeCodePoint(text, offset);
        ASSERT_LT(index, converted.units().size());
        const char16_t expected = decoded.CodePoint > 0xFFFF
                                      ? kernels::unitAboveFFFF
                                      : static_cast<char16_t>(decoded.CodePoint);
        ASSERT_EQ(converted.units()[index], expected) << "code point " << index;
        ASSERT_EQ(converted.bytesOf(0, index), offset) << "code point " << index;
        ASSERT_EQ(converted.bytesOf(index, index + 1), decoded.Length) << "code point " << index;
        offset += decoded.Length;
      }
      EXPECT_EQ(converted.units().size(), index);
      EXPECT_EQ(converted.bytesOf(0, index), text.size());
    }
  }
  converted.clear();
  EXPECT_TRUE(converted.units().empty());
  EXPECT_EQ(converted.bytesOf(0, 0), 0u);
}

}  // namespace
}  // namespace text
