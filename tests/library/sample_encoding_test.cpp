#include "library/sample_encoding.h"

#include <gtest/gtest.h>

#include "support/hex_bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "library/gb18030_decoder.h"
#include "library/sample_plan.h"
#include "library/sample_reader.h"
#include "reference/reference_normalize_text.h"
#include "reference/reference_text_sample.h"
#include "text/utf8_validation.h"

namespace library {
namespace {

using testsupport::hex;

const std::string replacement = "\xEF\xBF\xBD";

TEST(CutUtf8CharactersTest, Table) {
  struct Case {
    std::string Piece;
    std::string Kept;
  };
  // clang-format off
  const Case cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"中文", "中文"},
      // (a) the continuation bytes at the start, all of them.
      {"\x80\xBF" "abc", "abc"},
      {"\xB8\xAD中", "中"},
      {"\xAD", ""},
      {"\x80\x80\x80\x80\x80", ""},
      {"\xC0\x80" "a", "\xC0\x80" "a"},  // not continuation bytes: left for the test to refuse
      // (b) a proper prefix of a sequence at the end, 1 to 3 bytes.
      {"ab\xC2", "ab"},
      {"ab\xDF", "ab"},
      {"ab\xE4", "ab"},
      {"ab\xE4\xB8", "ab"},
      {"ab\xE4\xB8\xAD", "ab\xE4\xB8\xAD"},
      {"ab\xF0", "ab"},
      {"ab\xF0\x9F", "ab"},
      {"ab\xF0\x9F\x98", "ab"},
      {"ab\xF0\x9F\x98\x80", "ab\xF0\x9F\x98\x80"},
      {"ab\xF4\x8F\xBF", "ab"},
      {"\xE4\xB8", ""},
      {"\xAD" "a\xE4", "a"},
      // ... with the limits of the second byte.
      {"ab\xE0\xA0", "ab"},
      {"ab\xE0\x9F", "ab\xE0\x9F"},
      {"ab\xED\x9F", "ab"},
      {"ab\xED\xA0", "ab\xED\xA0"},
      {"ab\xF0\x90", "ab"},
      {"ab\xF0\x8F", "ab\xF0\x8F"},
      {"ab\xF4\x8F", "ab"},
      {"ab\xF4\x90", "ab\xF4\x90"},
      // ... and never bytes that lead nothing or stray continuation bytes.
      {"ab\xC1", "ab\xC1"},
      {"ab\xF5", "ab\xF5"},
      {"ab\xFF", "ab\xFF"},
      {"ab\x80", "ab\x80"},
      {"a\x9F\x98\x80", "a\x9F\x98\x80"},
      {"ab\xC2\x80\x80", "ab\xC2\x80\x80"},
      {"ab\xE4\xB8\xAD\x80", "ab\xE4\xB8\xAD\x80"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(hex(cutUtf8Characters(c.Piece)), hex(c.Kept)) << "piece: " << hex(c.Piece);
  }
}

// A reader that has tested the head of a sampled file already has the decision test the other
// pieces alone: the pieces it names as passed are taken as passing, and a later piece that
// fails still decides the sample.
TEST(IsUtf8SampleTest, PiecesKnownToPassAreNotTestedAgain) {
  struct Case {
    std::vector<std::string_view> Pieces;
    std::size_t Passed;
    bool Utf8;
  };
  const Case cases[] = {
      {{"\xFF", "ok", "中\xE4"}, 0, false},
      {{"\xFF", "ok", "中\xE4"}, 1, true},  // the head is not tested again
      {{"ok", "\xFF", "中"}, 1, false},
      {{"ok", "中", "\xC0\xAF"}, 1, false},
      {{"\xFF", "\xFF", "\xFF"}, 3, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isUtf8Sample(c.Pieces, c.Passed), c.Utf8)
        << hex(c.Pieces[0]) << " " << hex(c.Pieces[1]) << " " << hex(c.Pieces[2]) << ", passed "
        << c.Passed;
  }
}

// The pieces of a file held in memory, placed and cut by the plan as SampleBytes places and cuts
// them on disk; `obtainable` bytes of it can be read (fewer than its size: it shrank after its
// size was taken).
std::vector<std::string_view> piecesOf(std::string_view file, std::int64_t size,
                                       std::size_t obtainable) {
  const SamplePlan plan = planSample(size);
  const std::string_view readable = file.substr(0, obtainable);
  std::vector<std::string_view> pieces;
  for (std::size_t k = 0; k < plan.Count; ++k) {
    const auto offset = static_cast<std::size_t>(std::max<std::int64_t>(plan.Pieces[k].Offset, 0));
    pieces.push_back(offset < readable.size() ? readable.substr(offset, plan.Pieces[k].Length)
                                              : std::string_view());
  }
  if (plan.sampled()) {
    pieces[2] =
        pieces[2].substr(0, keptTailLength(pieces[0].size(), pieces[1].size(), pieces[2].size()));
  }
  pieces[0].remove_prefix(byteOrderMarkLength(pieces[0]));
  return pieces;
}

std::vector<std::string_view> piecesOf(std::string_view file) {
  return piecesOf(file, static_cast<std::int64_t>(file.size()), file.size());
}

// The reference's text of the pieces, which the scan's reader is held to on the way.
std::string decodeChecked(std::span<const std::string_view> pieces) {
  std::string text = referenceDecodeSample(pieces);
  static SampleReader reader;
  reader.decode(pieces);
  EXPECT_TRUE(reader.normalizedText() == referenceNormalizeText(text));
  return text;
}

std::string decodeWhole(const std::string& bytes) { return decodeChecked(piecesOf(bytes)); }

TEST(DecodeSampleTest, WholeFiles) {
  struct Case {
    std::string Bytes;
    std::string Text;
  };
  // clang-format off
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"中文 😀\r\n", "中文 😀\r\n"},
      // The UTF-8 byte-order mark is dropped, then the encoding decided on the rest.
      {"\xEF\xBB\xBF", ""},
      {"\xEF\xBB\xBF" "abc中", "abc中"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF", "\uFEFF"},
      {"\xEF\xBB\xBF\xD6\xD0\xCE\xC4", "中文"},
      {"\xEF\xBB", decodeGb18030("\xEF\xBB")},
      {"a\xEF\xBB\xBF", "a\uFEFF"},
      // Not UTF-8 (RFC 3629): GB18030.
      {"\xD6\xD0\xCE\xC4\r\n", "中文\r\n"},
      {"\x84\x31\x95\x33\xD6\xD0", "\uFEFF中"},   // the GB18030 mark stays a character
      {"ok\xC0\xAF", "ok" + decodeGb18030("\xC0\xAF")},  // overlong form
      {"ok\xED\xA0\x80", "ok" + decodeGb18030("\xED\xA0\x80")},  // surrogate
      {"ok\xF4\x90\x80\x80", "ok" + decodeGb18030("\xF4\x90\x80\x80")},  // above U+10FFFF
      {"中\xE4\xB8", decodeGb18030("中\xE4\xB8")},  // a whole file is not trimmed
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(hex(decodeWhole(c.Bytes)), hex(c.Text)) << "bytes: " << hex(c.Bytes);
  }
}

TEST(DecodeSampleTest, Utf16GoesThroughGb18030) {
  // The mark, "a", "中".
  const std::string littleEndian(
      "\xFF\xFE"
      "a\0\x2D\x4E",
      6);
  const std::string text = decodeWhole(littleEndian);
  EXPECT_EQ(text, decodeGb18030(littleEndian));
  EXPECT_EQ(text.substr(0, 3), replacement);
  const std::string bigEndian("\xFE\xFF\0a", 4);
  EXPECT_EQ(decodeWhole(bigEndian), replacement + std::string("\0a", 2));
}

//----------------------------------------------------------------------------------------------
// Sampled files, in memory: the pieces are cut where the sampling puts them.

std::string decodeSampled(const std::string& file) { return decodeChecked(piecesOf(file)); }

// A deterministic novel of at least size bytes, in characters of every UTF-8 length, mostly
// Chinese, with line breaks. With its GB18030 form when gb18030 is set (no 2-byte UTF-8 then).
struct Novel {
  std::string Bytes;
  std::string Text;  // the same in UTF-8
  // Where each line feed stands in Bytes and in Text.
  std::vector<std::size_t> LineFeedBytes, LineFeedText;
  std::vector<bool> CharacterStart;  // [offset in Bytes]: a character begins there
};

Novel makeNovel(std::size_t size, std::uint32_t seed, bool gb18030) {
  struct Character {
    const char* Utf8;
    const char* Gb;
  };
  static const Character characters[] = {
      {"中", "\xD6\xD0"},        {"文", "\xCE\xC4"},        {"小", "\xD0\xA1"}, {"说", "\xCB\xB5"},
      {"他", "\xCB\xFB"},        {"来", "\xC0\xB4"},        {"了", "\xC1\xCB"}, {"。", "\xA1\xA3"},
      {"\u3000", "\xA1\xA1"},    {"\r\n", "\r\n"},          {"a", "a"},         {"é", "\xA8\xA6"},
      {"😀", "\x94\x39\xFC\x36"}, {"𠀀", "\x95\x32\x82\x36"}};
  Novel result;
  std::uint32_t state = seed;
  while (result.Bytes.size() < size) {
    state = state * 1103515245u + 12345u;
    const Character& c = characters[(state >> 16) % std::size(characters)];
    if (c.Utf8[0] == '\r') {
      result.LineFeedBytes.push_back(result.Bytes.size() + 1);
      result.LineFeedText.push_back(result.Text.size() + 1);
    }
    result.CharacterStart.resize(result.Bytes.size() + 1);
    result.CharacterStart[result.Bytes.size()] = true;
    result.Bytes.append(gb18030 ? c.Gb : c.Utf8);
    result.Text.append(c.Utf8);
  }
  result.CharacterStart.resize(result.Bytes.size() + 1);
  result.CharacterStart[result.Bytes.size()] = true;
  return result;
}

bool isContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The characters that lie whole in the UTF-8 bytes [begin, end).
std::string wholeUtf8Characters(const std::string& file, std::size_t begin, std::size_t end) {
  while (isContinuation(file[begin])) ++begin;
  while (isContinuation(file[end])) --end;
  return file.substr(begin, end - begin);
}

std::string gb18030Decoded(const std::string& file, std::size_t begin, std::size_t end) {
  return decodeGb18030(file.substr(begin, end - begin));
}

// A file's sample keeps its encoding wherever the boundaries fall, with both markers standing
// intact between the pieces: a UTF-8 piece keeps exactly the characters that lie whole inside it;
// a GB18030 piece is decoded on its own, so that a lead byte left at its end becomes U+FFFD.
TEST(DecodeSampleTest, CharactersCutAtEveryBoundary) {
  struct EncodingCase {
    const char* Name;
    bool Gb18030;
    std::uint32_t Rounds;
    std::size_t SizeStep;  // novel sizes: 1000000 + SizeStep * round
    // What the file's bytes [begin, end) become in the sample.
    std::string (*piece)(const std::string& file, std::size_t begin, std::size_t end);
  };
  const EncodingCase cases[] = {
      {"UTF-8", false, 12, 97, wholeUtf8Characters},
      {"GB18030", true, 8, 89, gb18030Decoded},
  };
  for (const EncodingCase& c : cases) {
    int cutsInsideCharacters[5] = {};
    for (std::uint32_t round = 0; round < c.Rounds; ++round) {
      const Novel book = makeNovel(1000000 + c.SizeStep * round, round, c.Gb18030);
      const std::string& file = book.Bytes;
      const std::size_t size = file.size();
      const std::size_t middle = size / 2 - 120000;
      const std::size_t tail = size - 160000;
      const std::size_t cuts[5] = {320000, middle, middle + 220000, tail, size - 40};
      for (int i = 0; i < 5; ++i) cutsInsideCharacters[i] += !book.CharacterStart[cuts[i]];
      const std::string where = std::string(c.Name) + ", size " + std::to_string(size);

      const std::string text = decodeSampled(file);
      const std::string expected = c.piece(file, 0, 320000) + std::string(middleMarker) +
                                   c.piece(file, middle, middle + 220000) +
                                   std::string(tailMarker) + c.piece(file, tail, size - 40);
      ASSERT_EQ(text.size(), expected.size()) << where;
      ASSERT_TRUE(text == expected) << where;

      // The head is the novel's own text up to the cut.
      const std::size_t headEnd = text.find(middleMarker);
      ASSERT_NE(headEnd, std::string::npos) << where;
      const std::string head = text.substr(0, headEnd);
      const std::size_t sameStart =
          std::mismatch(head.begin(), head.end(), book.Text.begin()).first - head.begin();
      EXPECT_GT(sameStart + 8, head.size()) << where;
      // Each marker once, and the other pieces read right from their first line feed on (a line
      // feed byte is never part of a longer character in either encoding).
      EXPECT_EQ(text.find(middleMarker, headEnd + 1), std::string::npos) << where;
      const std::size_t tailMarkerAt = text.find(tailMarker);
      ASSERT_NE(tailMarkerAt, std::string::npos) << where;
      EXPECT_EQ(text.find(tailMarker, tailMarkerAt + 1), std::string::npos) << where;
      const std::size_t pieceStarts[2][2] = {{headEnd + middleMarker.size(), middle},
                                             {tailMarkerAt + tailMarker.size(), tail}};
      for (const auto& [textAt, byteAt] : pieceStarts) {
        const std::size_t from = text.find('\n', textAt);
        const std::size_t line =
            std::lower_bound(book.LineFeedBytes.begin(), book.LineFeedBytes.end(), byteAt) -
            book.LineFeedBytes.begin();
        const std::size_t length = 1000;
        EXPECT_EQ(text.substr(from, length), book.Text.substr(book.LineFeedText[line], length))
            << where;
      }
    }
    // The rounds put every cut inside a character at least once.
    for (int i = 0; i < 5; ++i) EXPECT_GT(cutsInsideCharacters[i], 0) << c.Name << ", cut " << i;
  }
}

TEST(DecodeSampleTest, SampledByteOrderMarks) {
  Novel book = makeNovel(1000000, 7, false);
  std::string withMark = "\xEF\xBB\xBF" + book.Bytes;
  std::string text = decodeSampled(withMark);
  EXPECT_TRUE(text.starts_with(book.Text.substr(0, 1000)));
  EXPECT_TRUE(text::isValidUtf8(text));

  book = makeNovel(1000000, 7, true);
  withMark = "\xEF\xBB\xBF" + book.Bytes;
  text = decodeSampled(withMark);
  EXPECT_TRUE(text.starts_with(book.Text.substr(0, 1000)));

  withMark = "\x84\x31\x95\x33" + book.Bytes;
  text = decodeSampled(withMark);
  EXPECT_TRUE(text.starts_with("\uFEFF" + book.Text.substr(0, 1000)));
}

// A UTF-8 error away from the boundaries is no cut character: the sample is GB18030.
TEST(DecodeSampleTest, Utf8ErrorInsideAPieceMeansGb18030) {
  for (std::size_t at : {std::size_t{1000}, std::size_t{500000}, std::size_t{950000}}) {
    Novel book = makeNovel(1000000, 3, false);
    std::string& file = book.Bytes;
    file.insert(file.begin() + at, '\xFF');
    const std::size_t size = file.size();
    const std::string expected = decodeGb18030(file.substr(0, 320000)) + std::string(middleMarker) +
                                 decodeGb18030(file.substr(size / 2 - 120000, 220000)) +
                                 std::string(tailMarker) +
                                 decodeGb18030(file.substr(size - 160000, 160000 - 40));
    EXPECT_TRUE(decodeSampled(file) == expected) << "error at " << at;
  }
}

// Short reads: the pieces are what they are, the markers always there.
TEST(DecodeSampleTest, ShortPieces) {
  const std::string file =
      "\xEF\xBB\xBF"
      "abc\xE4\xB8";
  EXPECT_EQ(decodeChecked(piecesOf(file, 1000000, file.size())),
            "abc" + std::string(middleMarker) + std::string(tailMarker));
  EXPECT_EQ(decodeChecked(piecesOf(file, 1000000, 0)),
            std::string(middleMarker) + std::string(tailMarker));
}

}  // namespace
}  // namespace library
