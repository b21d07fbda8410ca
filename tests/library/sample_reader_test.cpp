#include "library/sample_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "library/sample_plan.h"
#include "library/text_normalizer.h"
#include "library/title.h"
#include "reference/reference_normalize_text.h"
#include "reference/reference_text_sample.h"
#include "temporary_folder.h"
#include "text/utf8.h"
#include "text/utf8_validation.h"

namespace library {
namespace {

enum class Encoding { utf8, gb18030 };

// size bytes of novel-like content: characters in runs, whitespace of every kind, and for
// `airy` content mostly whitespace, so that collapsing shrinks the head piece below the limit of
// the normalised text and the middle and tail pieces reach it.
std::string content(std::size_t size, Encoding encoding, bool airy, std::uint32_t seed) {
  std::mt19937 random(seed);
  const std::vector<std::string> utf8 = {"中", "文",     "小", "说", "。", "，",
                                         "“",  "\u3000", "😀",  "é",  "a",  "1"};
  const std::vector<std::string> spaces = {" ", "\n", "\r\n", "\t", "\f", "  \n  "};
  std::string out;
  out.reserve(size + 16);
  while (out.size() < size) {
    const unsigned roll = random() % 100;
    if (roll < (airy ? 70u : 8u)) {
      out += spaces[random() % spaces.size()];
      if (airy) out.append(random() % 300, ' ');
    } else if (encoding == Encoding::utf8) {
      out += utf8[random() % utf8.size()];
    } else if (roll < 95) {  // a two-byte character of GB2312's first level
      out.push_back(static_cast<char>(0xB0 + random() % 0x28));
      out.push_back(static_cast<char>(0xA1 + random() % 0x5E));
    } else if (roll < 98) {
      out.push_back(static_cast<char>('a' + random() % 26));
    } else {
      out += "\x81\x30\x81\x30";  // a four-byte sequence
    }
  }
  out.resize(size);  // may cut a character at the end
  if (airy && size >= 60) {
    // Characters at the very end, so that the 40 bytes the sample limit cuts show in the text.
    const std::string ending = encoding == Encoding::utf8 ? "结尾" : "\xBD\xE1\xCE\xB2";
    for (std::size_t at = size - 60; at + ending.size() <= size; at += ending.size()) {
      out.replace(at, ending.size(), ending);
    }
  }
  return out;
}

using SampleReaderTest = TemporaryFolderTest;

// One reader reads files of every kind one after another, large and small, failures between
// them, and gives each time exactly what the reference reader, then titleFromPath's cut and the
// reference normalisation, give for the same file; so does normalizeText.
TEST_F(SampleReaderTest, EqualsTheSampleReadWholeOnFilesOfEveryKind) {
  std::vector<std::string> paths;
  auto file = [&](const std::string& name, const std::string& bytes) {
    paths.push_back(writeFile(name, bytes));
  };
  file("utf8-sampled.txt", content(1234567, Encoding::utf8, false, 1));
  file("empty.txt", "");
  file("mark-only.txt", "\xEF\xBB\xBF");
  file("gb-mark-only.txt", "\x84\x31\x95\x33");
  file("cut-mark.txt", "\xEF\xBB");
  file("title-lines.txt",
       "\r\n第一章 开始\n书名：风起长安\n" + content(5000, Encoding::utf8, false, 2));
  for (std::size_t size : {699999u, 700000u, 700001u, 700002u, 700003u}) {
    file("utf8-" + std::to_string(size) + ".txt", content(size, Encoding::utf8, false, size));
    file("gb-" + std::to_string(size) + ".txt", content(size, Encoding::gb18030, false, size));
  }
  file("utf8-mark-sampled.txt", "\xEF\xBB\xBF" + content(900000, Encoding::utf8, false, 3));
  file("gb-whole.txt", content(600000, Encoding::gb18030, false, 4));
  file("gb-sampled.txt", content(2000001, Encoding::gb18030, false, 5));
  file("utf8-airy.txt", content(1500000, Encoding::utf8, true, 6));
  file("gb-airy.txt", content(1500000, Encoding::gb18030, true, 7));
  file("utf8-airy-whole.txt", content(650000, Encoding::utf8, true, 8));
  // A head of spaces only: the title text begins in the middle piece.
  file("utf8-blank-head.txt",
       std::string(330000, ' ') + content(700000, Encoding::utf8, false, 11));
  std::string badTail = content(1000000, Encoding::utf8, false, 9);
  badTail[1000000 - 1000] = '\xFF';  // in the tail piece only: the whole sample is GB18030
  file("utf8-bad-tail.txt", badTail);
  std::string badLate = content(650000, Encoding::utf8, false, 10);
  badLate[600000] = '\xFF';  // far beyond the normalised text
  file("utf8-bad-late.txt", badLate);
  file("short.txt", "他来了。");
  paths.push_back(pathOf("missing.txt"));
  const std::string folderNamedTxt = pathOf("folder.txt");
  ASSERT_TRUE(std::filesystem::create_directory(folderNamedTxt));
  paths.push_back(folderNamedTxt);
  paths.push_back(paths.front());  // the first again, after all the others

  SampleReader reader;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const core::Status status = reader.read(path);
    const core::Expected<std::string> sample = referenceReadTextSample(path);
    ASSERT_EQ(status.ok(), sample.ok());
    if (!sample.ok()) {
      EXPECT_EQ(status.error(), sample.error());
      EXPECT_EQ(reader.titleText(), "");
      EXPECT_EQ(reader.normalizedText(), "");
      EXPECT_TRUE(reader.normalizedUnits().units().empty());
      continue;
    }
    const std::string normalized = referenceNormalizeText(*sample);
    ASSERT_TRUE(reader.titleText() == text::firstRunes(*sample, titleSampleCodePoints));
    ASSERT_TRUE(reader.normalizedText() == normalized);
    ASSERT_TRUE(normalizeText(*sample) == normalized);
    // Valid UTF-8, which the conversion for the matcher needs and does not check; converted,
    // the same bytes and a code unit each code point.
    ASSERT_TRUE(text::isValidUtf8(reader.normalizedText()));
    ASSERT_TRUE(reader.normalizedUnits().bytes() == normalized);
    ASSERT_EQ(reader.normalizedUnits().units().size(), text::countCodePoints(normalized));
  }
}

// The middle and tail of a sampled file are read only when they can change the texts: not for a
// GB18030 novel whose head alone holds the normalised text's code points.
TEST_F(SampleReaderTest, ReadsTheMiddleAndTailOnlyWhenTheyCanChangeTheText) {
  std::string badTail = content(1000000, Encoding::utf8, false, 9);
  badTail[1000000 - 1000] = '\xFF';
  struct Case {
    std::string Name, Bytes;
    std::size_t Read;
  };
  const Case cases[] = {
      {"gb-sampled.txt", content(2000001, Encoding::gb18030, false, 5), headPieceLength},
      // Mostly whitespace: the head holds too few code points.
      {"gb-airy.txt", content(1500000, Encoding::gb18030, true, 7), sampleLimit},
      {"utf8-sampled.txt", content(1234567, Encoding::utf8, false, 1), sampleLimit},
      {"utf8-bad-tail.txt", badTail, sampleLimit},  // GB18030, which only the tail tells
      {"gb-whole.txt", content(600000, Encoding::gb18030, false, 4), 600000},
  };
  SampleReader reader;
  for (const Case& c : cases) {
    const std::string path = writeFile(c.Name, c.Bytes);
    ASSERT_TRUE(reader.read(path).ok()) << c.Name;
    EXPECT_EQ(reader.bytesRead(), c.Read) << c.Name;
    EXPECT_TRUE(reader.normalizedText() == referenceNormalizeText(*referenceReadTextSample(path)))
        << c.Name;
  }
}

// A file that changed between the stat and the reads: the reads placed by the size taken give
// what they get, as the reference's do.
TEST_F(SampleReaderTest, FileChangedSinceItsSizeWasTakenReadsAsTheReference) {
  struct Case {
    const char* Name;
    std::size_t Actual;
    std::int64_t Taken;
  };
  const Case cases[] = {
      {"grown-past-the-limit.txt", 900000, 100},  // read whole, up to the limit
      {"grown.txt", 5000, 100},                   // read whole
      {"shrunk-whole.txt", 100, 5000},
      {"shrunk-sampled.txt", 500000, 1000000},       // a short middle piece, no tail
      {"shrunk-below-the-head.txt", 1000, 2000000},  // a short head, nothing else
      {"grown-sampled.txt", 3000000, 1000000},
  };
  SampleBytes bytes;
  SampleReader reader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = writeFile(c.Name, content(c.Actual, Encoding::utf8, false, 12));
    bytes.read(path, c.Taken);
    const core::Expected<StorySample> expected = referenceReadStorySampleBytes(path, c.Taken);
    ASSERT_TRUE(bytes.status().ok() && expected.ok());
    EXPECT_EQ(bytes.sampled(), expected->sampled());
    ASSERT_TRUE(std::ranges::equal(bytes.pieces(), expected->Pieces));
    const std::string text = referenceDecodeSample(expected->views());
    ASSERT_TRUE(reader.decode(bytes).ok());
    ASSERT_TRUE(reader.normalizedText() == referenceNormalizeText(text));
  }
}

}  // namespace
}  // namespace library
