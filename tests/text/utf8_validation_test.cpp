#include "text/utf8_validation.h"

#include <gtest/gtest.h>

#include "support/hex_bytes.h"

#include <random>
#include <string>
#include <vector>

#include "text/utf8.h"

namespace text {
namespace {

// The obvious way: decode from the start; a valid multi-byte sequence is never 1 byte long.
bool validByDecoding(std::string_view text) {
  for (size_t position = 0; position < text.size();) {
    const bool ascii = static_cast<unsigned char>(text[position]) < 0x80;
    const DecodedCodePoint decoded = decodeCodePoint(text, position);
    if (!ascii && decoded.Length == 1) return false;
    position += decoded.Length;
  }
  return true;
}

struct Way {
  const char* Name;
  bool (*validate)(std::string_view);
};

// The portable twin and this processor's kernel (AVX2 where it has it), each on its own.
std::vector<Way> ways() {
  return {{"portable", kernels::portable::isValidUtf8},
          {kernels::instructionSet(), kernels::isValidUtf8}};
}

using testsupport::hex;

TEST(Utf8ValidationTest, Validity) {
  const std::string valid[] = {"", "ascii", "中文 😀", "\xF4\x8F\xBF\xBF", std::string(3, '\0')};
  const std::string invalid[] = {"\x80",
                                 "a\xFF",
                                 "\xC0\xAF",
                                 "\xED\xA0\x80",
                                 "中\xE4\xB8",
                                 "\xF4\x90\x80\x80",
                                 "\xE4\xB8"
                                 "a"};
  for (const Way& way : ways()) {
    for (const std::string& text : valid) {
      EXPECT_TRUE(way.validate(text)) << way.Name << " " << hex(text);
    }
    for (const std::string& text : invalid) {
      EXPECT_FALSE(way.validate(text)) << way.Name << " " << hex(text);
    }
  }
}

// Every sequence of up to four bytes from the values where the rules change, at the start of a
// text, across the boundary of a 32-byte block, and at the very end (where a cut sequence fails).
TEST(Utf8ValidationTest, EveryShortSequenceAtEveryPlaceAgreesWithDecoding) {
  const unsigned char values[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                  0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                                  0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  const size_t count = std::size(values);
  const std::string before[] = {"", std::string(30, 'a'), std::string(61, 'a') + "中"};
  std::string sequence;
  for (size_t length = 1; length <= 4; ++length) {
    size_t total = 1;
    for (size_t i = 0; i < length; ++i) total *= count;
    for (size_t index = 0; index < total; ++index) {
      sequence.clear();
      for (size_t i = 0, rest = index; i < length; ++i, rest /= count) {
        sequence.push_back(static_cast<char>(values[rest % count]));
      }
      for (const std::string& head : before) {
        for (const char* tail : {"", "b", "bcdefghijklmnopqrstuvwxyz0123456789"}) {
          const std::string text = head + sequence + tail;
          const bool expected = validByDecoding(text);
          for (const Way& way : ways()) {
            ASSERT_EQ(way.validate(text), expected) << way.Name << ": " << hex(text);
          }
        }
      }
    }
  }
}

// Long texts of characters of every length with a few bytes changed at random: errors land in
// the middle of blocks, on their edges, and after long valid stretches.
TEST(Utf8ValidationTest, RandomTextsAgreeWithDecoding) {
  const std::string characters[] = {"a",      " ",      "\n", "é",          "ß",
                                    "中",     "文",     "。", "\u3000",     "\uFFFD",
                                    "\uD7FF", "\uE000", "😀",  "\U0010FFFF", "\U00010000"};
  std::mt19937 random(20260614);
  std::uniform_int_distribution<size_t> pick(0, std::size(characters) - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  size_t invalid = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const size_t length = round % 7 == 0 ? 3000 : round % 130;
    while (text.size() < length) text += characters[pick(random)];
    const int changes = round % 3;  // a third of the texts stay valid
    for (int i = 0; i < changes && !text.empty(); ++i) {
      text[std::uniform_int_distribution<size_t>(0, text.size() - 1)(random)] =
          static_cast<char>(byte(random));
    }
    if (round % 5 == 0 && !text.empty()) text.pop_back();  // often cuts the last character
    const bool expected = validByDecoding(text);
    invalid += !expected;
    for (const Way& way : ways()) {
      ASSERT_EQ(way.validate(text), expected)
          << way.Name << ", round " << round << ": " << hex(text);
    }
  }
  EXPECT_GT(invalid, 1000u);  // both outcomes are well represented
  EXPECT_LT(invalid, 2500u);
}

}  // namespace
}  // namespace text
