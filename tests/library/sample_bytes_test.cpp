#include "library/sample_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "library/sample_plan.h"
#include "platform/files.h"
#include "reference/reference_text_sample.h"
#include "temporary_folder.h"
#include "text/utf8_validation.h"

namespace library {
namespace {

using SampleBytesTest = TemporaryFolderTest;

// The sample of the file at path as the scan reads it (SampleBytes), decoded by the reference.
core::Expected<std::string> readSample(const std::string& path) {
  SampleBytes sample;
  sample.read(path);
  if (!sample.status()) return core::fail(sample.status().error());
  return referenceDecodeSample(sample.pieces());
}

// The size is taken from the open file, or apart when the file does not open: either way a row
// reports the size and the failure that the path's own stat and the reference reader give.
TEST_F(SampleBytesTest, SizeAndFailureAreThoseOfThePath) {
  const std::vector<std::string> paths = {
      writeFile("small.txt", "他来了。"),
      writeFile("empty.txt", ""),
      writeFile("at-limit.txt", std::string(wholeFileLimit, 'a')),
      writeFile("sampled.txt", std::string(wholeFileLimit + 12345, 'b')),
      pathOf("missing.txt"),
      pathOf("folder.txt"),
  };
  ASSERT_TRUE(std::filesystem::create_directory(paths.back()));
  SampleBytes sample;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    sample.read(path);
    const core::Expected<std::int64_t> size = platform::fileSize(path);
    EXPECT_EQ(sample.size(), size ? *size : 0);
    const core::Expected<std::string> reference = referenceReadTextSample(path);
    ASSERT_EQ(sample.status().ok(), reference.ok());
    if (!reference.ok()) {
      EXPECT_EQ(sample.status().error(), reference.error());
    }
  }
}

// ASCII content in which every stretch of 15 bytes or more occurs once: the numbered lines
// "0000000\n", "0000001\n", ...
std::string positionedContent(std::size_t size) {
  std::string content;
  content.reserve(size + 8);
  for (std::size_t line = 0; content.size() < size; ++line) {
    std::string number = std::to_string(line);
    content += std::string(7 - number.size(), '0') + number + '\n';
  }
  content.resize(size);
  return content;
}

std::string joined(std::string_view head, std::string_view middle, std::string_view tail) {
  return std::string(head) + std::string(middleMarker) + std::string(middle) +
         std::string(tailMarker) + std::string(tail);
}

TEST_F(SampleBytesTest, EmptyFileAndMarkOnly) {
  EXPECT_EQ(*readSample(writeFile("empty.txt", "")), "");
  EXPECT_EQ(*readSample(writeFile("mark.txt", "\xEF\xBB\xBF")), "");
}

TEST_F(SampleBytesTest, FileOfTheWholeFileLimitIsReadWhole) {
  const std::string content = positionedContent(700000);
  const std::string path = writeFile("limit.txt", content);
  SampleBytes sample;
  sample.read(path);
  ASSERT_TRUE(sample.status().ok()) << sample.status().error();
  EXPECT_FALSE(sample.sampled());
  EXPECT_TRUE(sample.pieces()[0] == content);
  core::Expected<std::string> text = readSample(path);
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_TRUE(*text == content);
}

TEST_F(SampleBytesTest, FileOneByteOverTheLimitIsSampledWithOverlap) {
  const std::string content = positionedContent(700001);
  const std::string path = writeFile("over.txt", content);
  core::Expected<std::string> text = readSample(path);
  ASSERT_TRUE(text.ok()) << text.error();
  // Middle piece at 700001 / 2 - 120000 = 230000, inside the head piece (which ends at 320000).
  const std::string expected = joined(content.substr(0, 320000), content.substr(230000, 220000),
                                      content.substr(700001 - 160000, 160000 - 40));
  EXPECT_EQ(text->size(), 700000u);
  EXPECT_TRUE(*text == expected);
  // The 90000 bytes from 230000 to 320000 are there twice.
  const std::string overlap = content.substr(230000, 90000);
  EXPECT_EQ(text->substr(230000, 90000), overlap);
  EXPECT_EQ(text->substr(320000 + middleMarker.size(), 90000), overlap);
  // The last 40 bytes of the file are not.
  EXPECT_EQ(text->substr(700000 - 40), content.substr(700001 - 80, 40));
}

TEST_F(SampleBytesTest, LargeFileIsThreePiecesCutTo700000Bytes) {
  const std::size_t size = 1500001;
  const std::string content = positionedContent(size);
  const std::string path = writeFile("large.txt", content);
  SampleBytes sample;
  sample.read(path);
  ASSERT_TRUE(sample.status().ok()) << sample.status().error();
  ASSERT_TRUE(sample.sampled());
  EXPECT_EQ(sample.size(), static_cast<std::int64_t>(size));
  EXPECT_TRUE(sample.pieces()[0] == content.substr(0, 320000));
  EXPECT_TRUE(sample.pieces()[1] == content.substr(size / 2 - 120000, 220000));
  EXPECT_TRUE(sample.pieces()[2] == content.substr(size - 160000, 160000 - 40));

  core::Expected<std::string> text = readSample(path);
  ASSERT_TRUE(text.ok()) << text.error();
  ASSERT_EQ(text->size(), 700000u);
  EXPECT_TRUE(*text == joined(content.substr(0, 320000), content.substr(size / 2 - 120000, 220000),
                              content.substr(size - 160000, 160000 - 40)));
  EXPECT_EQ(text->find(content.substr(size - 40)), std::string::npos);
}

TEST_F(SampleBytesTest, ShortReadsGiveWhatTheyGot) {
  // The size was taken before the file shrank to 500000 bytes: the middle piece (at 380000) gets
  // 120000 bytes, the tail (at 840000) none; both markers are written all the same.
  const std::string content = positionedContent(500000);
  const std::string path = writeFile("shrunk.txt", content);
  SampleBytes sample;
  sample.read(path, 1000000);
  ASSERT_TRUE(sample.status().ok()) << sample.status().error();
  ASSERT_TRUE(sample.sampled());
  EXPECT_TRUE(sample.pieces()[0] == content.substr(0, 320000));
  EXPECT_TRUE(sample.pieces()[1] == content.substr(380000));
  EXPECT_EQ(sample.pieces()[2], "");
  EXPECT_TRUE(referenceDecodeSample(sample.pieces()) ==
              joined(content.substr(0, 320000), content.substr(380000), ""));
}

TEST_F(SampleBytesTest, WholeFileReadStopsAtTheLimit) {
  // The size was taken before the file grew past the limit.
  const std::string content = positionedContent(900000);
  const std::string path = writeFile("grown.txt", content);
  SampleBytes sample;
  sample.read(path, 100);
  ASSERT_TRUE(sample.status().ok()) << sample.status().error();
  EXPECT_FALSE(sample.sampled());
  EXPECT_TRUE(sample.pieces()[0] == content.substr(0, 700000));
}

TEST_F(SampleBytesTest, EncodingsOfWholeFiles) {
  struct Case {
    const char* Name;
    std::string Bytes;
    std::string Text;
  };
  const Case cases[] = {
      {"utf8.txt", "第一章\r\n他来了。", "第一章\r\n他来了。"},
      {"utf8-mark.txt", "\xEF\xBB\xBF第一章", "第一章"},
      {"mark-then-gb.txt", "\xEF\xBB\xBF\xB5\xDA\xD2\xBB\xD5\xC2", "第一章"},
      {"gb.txt", "\xB5\xDA\xD2\xBB\xD5\xC2\r\n\xCB\xFB\xC0\xB4\xC1\xCB\xA1\xA3",
       "第一章\r\n他来了。"},
      {"gb-mark.txt", "\x84\x31\x95\x33\xB5\xDA\xD2\xBB\xD5\xC2", "\uFEFF第一章"},
  };
  for (const Case& c : cases) {
    core::Expected<std::string> text = readSample(writeFile(c.Name, c.Bytes));
    ASSERT_TRUE(text.ok()) << c.Name << ": " << text.error();
    EXPECT_EQ(*text, c.Text) << c.Name;
  }
}

TEST_F(SampleBytesTest, Utf16FileGoesThroughGb18030) {
  // "第一" in UTF-16LE with its mark: not UTF-8, so decoded as GB18030, mark byte FF first.
  const std::string bytes("\xFF\xFE\x2C\x7B\x00\x4E", 6);
  core::Expected<std::string> text = readSample(writeFile("utf16.txt", bytes));
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_TRUE(text::isValidUtf8(*text));
  EXPECT_EQ(text->substr(0, 3), "\xEF\xBF\xBD");                    // 0xFF decodes to U+FFFD
  EXPECT_NE(text->find(std::string("\0N", 2)), std::string::npos);  // 00 and 4E are ASCII
}

}  // namespace
}  // namespace library
