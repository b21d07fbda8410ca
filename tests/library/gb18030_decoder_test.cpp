#include "library/gb18030_decoder.h"

#include <gtest/gtest.h>

#include "support/hex_bytes.h"

#include <string>

#include "text/utf8.h"
#include "text/utf8_validation.h"

namespace library {
namespace {

using testsupport::hex;

std::string utf8(char32_t codePoint) {
  std::string out;
  text::appendUtf8(out, codePoint);
  return out;
}

const std::string replacement = utf8(0xFFFD);

TEST(Gb18030DecoderTest, Table) {
  struct Case {
    std::string Bytes;
    std::string Text;
  };
  // clang-format off
  const Case cases[] = {
      {"", ""},
      {"plain ASCII\n", "plain ASCII\n"},
      {std::string("\x00\x7F", 2), std::string("\x00\x7F", 2)},
      // Well-known mappings, one- to four-byte.
      {"\xD6\xD0\xCE\xC4\xD0\xA1\xCB\xB5", "中文小说"},
      {"\xB0\xA1", "啊"},
      {"\xA1\xA1", "\u3000"},
      {"\xA2\xE3", "€"},
      {"\xA8\xA6", "é"},
      {"\x80", "€"},                             // the single byte 0x80
      {"\xA3\xA0", "\u3000"},                    // the GB18030-2022 changes of the index
      {"\xA6\xD9", "\uFE10"},
      {"\xFE\x59", "\u9FB4"},
      {"\x81\x30\x81\x30", "\u0080"},            // first four-byte pointer
      {"\x84\x31\x95\x33", "\uFEFF"},            // the GB18030 byte-order mark is a character
      {"\x81\x35\xF4\x37", "\uE7C7"},            // pointer 7457, the special case
      {"\x84\x31\xA4\x39", "\uFFFF"},            // pointer 39419, the last of the BMP
      {"\x90\x30\x81\x30", "\U00010000"},        // pointer 189000
      {"\x94\x39\xFC\x36", "\U0001F600"},
      {"\x95\x32\x82\x36", "\U00020000"},
      {"\xE3\x32\x9A\x35", "\U0010FFFF"},        // pointer 1237575, the last
      // Error paths: each yields one U+FFFD and decoding goes on.
      {"\xFF", replacement},
      {"a\xFF" "b", "a" + replacement + "b"},
      {"\x81", replacement},                     // lead byte at the end
      {"\xD6\x20", replacement + " "},           // lead then ASCII: the ASCII byte is kept
      {"\xD6\n\xD0", replacement + "\n" + replacement},
      {"\xD6\x7F", replacement + "\x7F"},
      {"\xD6\xFF" "a", replacement + "a"},       // lead then 0xFF: both bytes consumed
      {"\x81\x30", replacement},                 // four-byte sequences cut by the end: one
      {"\x81\x30\x81", replacement},
      {"x\x81\x30\x81", "x" + replacement},
      {"\x81\x30 ", replacement + "0 "},         // wrong third byte: second byte read again
      {"\x81\x30\x81 ", replacement + "0" + replacement + " "},  // wrong fourth byte
      {"\x81\x30\xD6\xD0", replacement + "0中"},  // the restored bytes form a character
      {"\x84\x31\xA5\x30", replacement},         // pointer 39420: no code point, all four used
      {"\x84\x31\xA5\x30z", replacement + "z"},
      {"\x8F\x39\xFE\x39", replacement},         // pointer 188999
      {"\xE3\x32\x9A\x36", replacement},         // pointer 1237576
      {"\xFE\x39\xFE\x39", replacement},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::string decoded = decodeGb18030(c.Bytes);
    EXPECT_EQ(hex(decoded), hex(c.Text)) << "bytes: " << hex(c.Bytes);
  }
}

TEST(Gb18030DecoderTest, AppendsToWhatIsThere) {
  std::string out = "x";
  appendGb18030Decoded("\xD6\xD0", out);
  EXPECT_EQ(out, "x中");
}

// Every two-byte sequence decodes to exactly one code point that is not U+FFFD.
TEST(Gb18030DecoderTest, EveryTwoByteSequenceHasACodePoint) {
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
      const std::string decoded = decodeGb18030(bytes);
      ASSERT_TRUE(text::isValidUtf8(decoded)) << hex(bytes);
      ASSERT_EQ(text::countCodePoints(decoded), 1u) << hex(bytes);
      ASSERT_NE(decoded, replacement) << hex(bytes);
    }
  }
}

// The four-byte sequences of the Basic Multilingual Plane count up through the ranges: each
// decodes to one code point, greater than the one before (but for pointer 7457, U+E7C7), from
// U+0080 to U+FFFF.
TEST(Gb18030DecoderTest, FourByteSequencesOfTheBmp) {
  int count = 0;
  char32_t previous = 0x7F;
  for (int b1 = 0x81; b1 <= 0x84; ++b1) {
    for (int b2 = 0x30; b2 <= 0x39; ++b2) {
      for (int b3 = 0x81; b3 <= 0xFE; ++b3) {
        for (int b4 = 0x30; b4 <= 0x39; ++b4) {
          const int pointer =
              (b1 - 0x81) * 12600 + (b2 - 0x30) * 1260 + (b3 - 0x81) * 10 + b4 - 0x30;
          if (pointer > 39419) continue;
          const std::string bytes{static_cast<char>(b1), static_cast<char>(b2),
                                  static_cast<char>(b3), static_cast<char>(b4)};
          const std::string decoded = decodeGb18030(bytes);
          ASSERT_EQ(text::countCodePoints(decoded), 1u) << hex(bytes);
          const char32_t codePoint = text::decodeCodePoint(decoded, 0).CodePoint;
          ++count;
          if (pointer == 7457) {
            EXPECT_EQ(codePoint, 0xE7C7u);
            continue;
          }
          ASSERT_GT(codePoint, previous) << hex(bytes);
          previous = codePoint;
        }
      }
    }
  }
  EXPECT_EQ(count, 39420);
  EXPECT_EQ(previous, 0xFFFFu);
}

// Every byte string decodes to valid UTF-8, and to an empty text only when it is empty.
TEST(Gb18030DecoderTest, AnyBytesGiveValidText) {
  std::uint32_t state = 12345;
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    const int length = round % 9;
    for (int i = 0; i < length; ++i) {
      state = state * 1103515245u + 12345u;
      const unsigned char pick = static_cast<unsigned char>(state >> 16);
      // Bias towards the bytes that matter: leads, digits, ASCII.
      const unsigned char byte = pick % 4 == 0   ? 0x30 + pick % 10
                                 : pick % 4 == 1 ? 0x81 + pick % 4
                                                 : pick;
      bytes.push_back(static_cast<char>(byte));
    }
    const std::string decoded = decodeGb18030(bytes);
    ASSERT_TRUE(text::isValidUtf8(decoded)) << hex(bytes);
    ASSERT_EQ(decoded.empty(), bytes.empty()) << hex(bytes);
  }
}

// A decoding in parts, stopped at any byte and resumed where it stopped, writes the same text
// as one decoding, including where a stop falls inside a sequence or an error.
TEST(Gb18030DecoderTest, DecodingInPartsEqualsDecodingAtOnce) {
  // clang-format off
  const std::string texts[] = {
      "\xD6\xD0\xCE\xC4" "a\x80\xFF\x81\x30\x81\x30\xD6\x20\x81\x30\xD6\xD0\x84\x31\xA5\x30z",
      "\x81\x30 \xD6\xFF" "a\x94\x39\xFC\x36\x81\x30\x81",
      "\xB0\xA1\xB0\xA1\xB0",
  };
  // clang-format on
  for (const std::string& bytes : texts) {
    const std::string whole = decodeGb18030(bytes);
    for (size_t stop = 0; stop <= bytes.size(); ++stop) {
      std::string parts(gb18030PartRoom(0, bytes.size()) + 4, '\0');
      size_t position = 0;
      char* end = decodeGb18030Part(bytes, position, stop, parts.data());
      ASSERT_GE(position, stop);
      end = decodeGb18030Part(bytes, position, bytes.size(), end);
      EXPECT_EQ(position, bytes.size());
      parts.resize(end - parts.data());
      ASSERT_EQ(hex(parts), hex(whole)) << "stopped at " << stop << " of " << hex(bytes);
    }
  }
}

}  // namespace
}  // namespace library
