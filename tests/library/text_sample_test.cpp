/*
 * Checks how a story file becomes sample text: up to 700000 bytes are read whole, while a larger
 * file gives a head of 320000, a middle of 220000 and a tail of 160000 bytes, joined by two
 * markers and cut to 700000. readStorySampleBytes gives the raw bytes and readTextSample the
 * decoded text; readSamplePieces takes a read callback and so needs no file. Expected samples are
 * built by joined from slices of positionedContent, in which a piece read at a wrong offset cannot
 * compare equal. The normalizeText tests work on plain strings.
 */
#include "library/text_sample.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "temporary_folder.h"
#include "text/utf8.h"
#include "text/utf8_validation.h"

namespace library {
namespace {

// ASCII content in which every stretch of 15 bytes or more occurs once: the numbered lines
// "0000000\n", "0000001\n", ...
std::string positionedContent(std::size_t size) {
  std::string content;
  // The loop may run up to 7 bytes past size before the resize cuts them: 700001 bytes take 87501
  // lines, which are 700008 bytes.
  content.reserve(size + 8);
  for (std::size_t line = 0; content.size() < size; ++line) {
    std::string number = std::to_string(line);
    // Seven digits are enough for sizes up to 80000000; an eight-digit line number would make 7 -
    // number.size() wrap around.
    content += std::string(7 - number.size(), '0') + number + '\n';
  }
  content.resize(size);
  return content;
}

// Does not cut the result. The two markers take 40 bytes together, so a test that expects exactly
// 700000 bytes passes a tail that is 40 bytes short.
std::string joined(std::string_view head, std::string_view middle, std::string_view tail) {
  return std::string(head) + std::string(middleMarker) + std::string(middle) +
         std::string(tailMarker) + std::string(tail);
}

using TextSampleTest = TemporaryFolderTest;

// A file with nothing but the UTF-8 mark reads as empty too, because the mark is no part of the
// text.
TEST_F(TextSampleTest, EmptyFileAndMarkOnly) {
  EXPECT_EQ(*readTextSample(writeFile("empty.txt", "")), "");
  EXPECT_EQ(*readTextSample(writeFile("mark.txt", "\xEF\xBB\xBF")), "");
}

TEST_F(TextSampleTest, FileOfTheWholeFileLimitIsReadWhole) {
  const std::string content = positionedContent(700000);
  const std::string path = writeFile("limit.txt", content);
  // The second argument is the size the caller knows; it decides between a whole read and a
  // sample, and 700000 is the largest that still means whole.
  platform::Expected<storySample> sample = readStorySampleBytes(path, 700000);
  ASSERT_TRUE(sample.ok()) << sample.error();
  EXPECT_FALSE(sample->Sampled);
  // Comparing inside EXPECT_TRUE keeps 700000 bytes of content out of a failure message, where
  // EXPECT_EQ would print both sides.
  EXPECT_TRUE(sample->Bytes == content);
  platform::Expected<std::string> text = readTextSample(path);
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_TRUE(*text == content);
}

TEST_F(TextSampleTest, FileOneByteOverTheLimitIsSampledWithOverlap) {
  const std::string content = positionedContent(700001);
  const std::string path = writeFile("over.txt", content);
  platform::Expected<std::string> text = readTextSample(path);
  ASSERT_TRUE(text.ok()) << text.error();
  // Middle piece at 700001 / 2 - 120000 = 230000, inside the head piece (which ends at 320000).
  const std::string expected = joined(content.substr(0, 320000), content.substr(230000, 220000),
                                      content.substr(700001 - 160000, 160000 - 40));
  // The three pieces and 40 bytes of markers come to 700040, so the cut takes 40 bytes off the
  // tail. Bytes 450000 to 540001, between the middle and the tail, are in no piece.
  EXPECT_EQ(text->size(), 700000u);
  EXPECT_TRUE(*text == expected);
  // The 90000 bytes from 230000 to 320000 are there twice.
  const std::string overlap = content.substr(230000, 90000);
  EXPECT_EQ(text->substr(230000, 90000), overlap);
  EXPECT_EQ(text->substr(320000 + middleMarker.size(), 90000), overlap);
  // The last 40 bytes of the file are not.
  EXPECT_EQ(text->substr(700000 - 40), content.substr(700001 - 80, 40));
}

TEST_F(TextSampleTest, LargeFileIsThreePiecesCutTo700000Bytes) {
  const std::size_t size = 1500001;
  const std::string content = positionedContent(size);
  const std::string path = writeFile("large.txt", content);
  platform::Expected<storySample> sample = readStorySampleBytes(path, size);
  ASSERT_TRUE(sample.ok()) << sample.error();
  EXPECT_TRUE(sample->Sampled);
  EXPECT_EQ(sample->HeadSize, 320000u);
  EXPECT_EQ(sample->MiddleSize, 220000u);
  // size / 2 rounds down to 750000, so the middle runs from 630000 to 850000 and the tail starts
  // at 1340001: here no two pieces overlap.
  const std::string expected = joined(content.substr(0, 320000),
                                      content.substr(size / 2 - 120000, 220000),
                                      content.substr(size - 160000, 160000 - 40));
  ASSERT_EQ(sample->Bytes.size(), 700000u);
  EXPECT_TRUE(sample->Bytes == expected);
  // 40 bytes are longer than the 15 that make a stretch unique, so a match could only be the
  // file's real end.
  EXPECT_EQ(sample->Bytes.find(content.substr(size - 40)), std::string::npos);

  platform::Expected<std::string> text = readTextSample(path);
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_TRUE(*text == expected);
}

TEST_F(TextSampleTest, ReadsAreThreeIntoOneBufferReservedOnce) {
  struct Call {
    std::int64_t offset;
    std::size_t length;
    const char* buffer;
  };
  const std::int64_t size = 5000000;
  std::vector<Call> calls;
  storySample sample = readSamplePieces(size, [&](std::int64_t offset, char* buffer,
                                                  std::size_t length) -> std::size_t {
    // Stands in for a file that fills every request; the address is kept to compare with the
    // finished buffer.
    calls.push_back({offset, length, buffer});
    std::fill(buffer, buffer + length, 'x');
    return length;
  });
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].offset, 0);
  EXPECT_EQ(calls[0].length, 320000u);
  EXPECT_EQ(calls[1].offset, size / 2 - 120000);
  EXPECT_EQ(calls[1].length, 220000u);
  EXPECT_EQ(calls[2].offset, size - 160000);
  // The tail is requested in full although only 159960 of its bytes survive the cut.
  EXPECT_EQ(calls[2].length, 160000u);
  // Each piece was read in its place in the final buffer: nothing was copied or reallocated.
  const char* base = sample.Bytes.data();
  EXPECT_EQ(calls[0].buffer, base);
  EXPECT_EQ(calls[1].buffer, base + 320000 + middleMarker.size());
  EXPECT_EQ(calls[2].buffer, base + 320000 + middleMarker.size() + 220000 + tailMarker.size());
  EXPECT_EQ(sample.Bytes.size(), 700000u);
}

TEST_F(TextSampleTest, ShortReadsGiveWhatTheyGot) {
  // The size was taken before the file shrank to 500000 bytes: the middle piece (at 380000) gets
  // 120000 bytes, the tail (at 840000) none; both markers are written all the same.
  const std::string content = positionedContent(500000);
  const std::string path = writeFile("shrunk.txt", content);
  platform::Expected<storySample> sample = readStorySampleBytes(path, 1000000);
  ASSERT_TRUE(sample.ok()) << sample.error();
  EXPECT_TRUE(sample->Bytes == joined(content.substr(0, 320000), content.substr(380000), ""));
  // MiddleSize counts the bytes that arrived, not the 220000 requested.
  EXPECT_EQ(sample->MiddleSize, 120000u);
}

TEST_F(TextSampleTest, WholeFileReadStopsAtTheLimit) {
  // The size was taken before the file grew past the limit.
  const std::string content = positionedContent(900000);
  const std::string path = writeFile("grown.txt", content);
  // A size of 100 selects the whole-file read but does not bound it: the read goes on to 700000
  // bytes.
  platform::Expected<storySample> sample = readStorySampleBytes(path, 100);
  ASSERT_TRUE(sample.ok()) << sample.error();
  EXPECT_FALSE(sample->Sampled);
  EXPECT_TRUE(sample->Bytes == content.substr(0, 700000));
}

TEST_F(TextSampleTest, EncodingsOfWholeFiles) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  // The UTF-8 mark goes first, then bytes that are not valid UTF-8 are decoded as GB18030. A mark
  // written in GB18030 itself is not removed and stays as U+FEFF.
  const Case cases[] = {
      {"utf8.txt", "第一章\r\n他来了。", "第一章\r\n他来了。"},
      {"utf8-mark.txt", "\xEF\xBB\xBF第一章", "第一章"},
      {"mark-then-gb.txt", "\xEF\xBB\xBF\xB5\xDA\xD2\xBB\xD5\xC2", "第一章"},
      {"gb.txt", "\xB5\xDA\xD2\xBB\xD5\xC2\r\n\xCB\xFB\xC0\xB4\xC1\xCB\xA1\xA3",
       "第一章\r\n他来了。"},
      {"gb-mark.txt", "\x84\x31\x95\x33\xB5\xDA\xD2\xBB\xD5\xC2", "\uFEFF第一章"},
  };
  for (const Case& c : cases) {
    platform::Expected<std::string> text = readTextSample(writeFile(c.name, c.bytes));
    ASSERT_TRUE(text.ok()) << c.name << ": " << text.error();
    EXPECT_EQ(*text, c.text) << c.name;
  }
}

TEST_F(TextSampleTest, Utf16FileGoesThroughGb18030) {
  // "第一" in UTF-16LE with its mark: not UTF-8, so decoded as GB18030, mark byte FF first.
  const std::string bytes("\xFF\xFE\x2C\x7B\x00\x4E", 6);
  platform::Expected<std::string> text = readTextSample(writeFile("utf16.txt", bytes));
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_TRUE(text::isValidUtf8(*text));
  EXPECT_EQ(text->substr(0, 3), "\xEF\xBF\xBD");  // 0xFF decodes to U+FFFD
  EXPECT_NE(text->find(std::string("\0N", 2)), std::string::npos);  // 00 and 4E are ASCII
}

TEST(NormalizeTextTest, Table) {
  struct Case {
    std::string text;
    std::string normalized;
  };
  // A run of space, tab, CR, LF or form feed becomes one space, also at either end, where it is
  // not trimmed. A truncated sequence gives one U+FFFD for each of its bytes.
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
  for (const Case& c : cases) {
    EXPECT_EQ(normalizeText(c.text), c.normalized) << "text: " << c.text;
  }
}

TEST(NormalizeTextTest, CutsAt80000CodePointsAfterCollapsing) {
  std::string text;
  // 100000 code points after collapsing, cut to 80000. Cutting first would keep 26667 of the units
  // and leave only 53334.
  for (int i = 0; i < 50000; ++i) text += "中  ";  // 2 code points each once collapsed
  const std::string normalized = normalizeText(text);
  EXPECT_EQ(text::countRunes(normalized), 80000u);
  EXPECT_EQ(normalized.substr(0, 8), "中 中 ");
  EXPECT_EQ(normalized.substr(normalized.size() - 4), "中 ");

  // The limit counts code points, not bytes: each invalid byte becomes a U+FFFD of 3 bytes.
  EXPECT_EQ(normalizeText(std::string(80001, '\xFF')).size(), 80000u * 3);
}

}  // namespace
}  // namespace library
