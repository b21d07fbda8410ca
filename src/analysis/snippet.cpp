// The window is the sentence around the keyword: from just after the nearest terminator before
// it to just before the nearest one after it; without a terminator on one side it reaches 28 code
// points back, or 42 code points past the keyword. Finding it reads the text from the keyword out
// to the nearest terminator on each side (on a side without one, to that end of the text).
#include "analysis/snippet.h"

#include <algorithm>

#include <re2/re2.h>

#include "analysis/char_set.h"
#include "text/sample_markers.h"
#include "text/utf8.h"
#include "text/utf8_validation.h"
#include "text/white_space.h"

namespace analysis {

namespace {

constexpr size_t codePointsBeforeWithoutEnd = 28;
constexpr size_t codePointsAfterWithoutEnd = 42;
constexpr size_t maxSnippetCodePoints = 48;
constexpr size_t codePointsBeforeKeyword = 18;  // kept before the keyword when narrowing

constexpr std::string_view snippetTrimSet[] = {
    "，", "。", "！", "？", "、", "；", "：", "…", ",", ".",
    "!",  "?",  ":",  ";",  "\"", "'",  "“",  "”", "‘", "’",
};

// Anything shaped like a sample marker (text/sample_markers.h): its opening, the shortest run
// of bytes but a line feed, its closing. Matched byte by byte (Latin-1), so that any bytes
// between the ends match.
const re2::RE2 sampleMarkerPattern(re2::RE2::QuoteMeta(text::sampleMarkerOpening) + ".*?" +
                                       re2::RE2::QuoteMeta(text::sampleMarkerClosing),
                                   re2::RE2::Latin1);
const re2::RE2 chapterHeadingPrefix(R"(^第[一二三四五六七八九十百千万\d]+[章节回集][：:、\s]*)");

// Bytes that can begin or end a terminator: a quick test before comparing whole terminators.
constexpr auto terminatorBytes(bool last) {
  std::array<bool, 256> bytes{};
  for (std::string_view end : sentenceEnds) {
    bytes[static_cast<unsigned char>(last ? end.back() : end.front())] = true;
  }
  return bytes;
}
constexpr std::array<bool, 256> terminatorFirstBytes = terminatorBytes(false);
constexpr std::array<bool, 256> terminatorLastBytes = terminatorBytes(true);

// Whether the terminator's bytes stand at text[at, at + its size), which lies within the text.
// Compared byte by byte: a library compare is a call, and a Chinese text passes the quick test
// of a terminator's last byte (0x81, 0x82, 0x9B or 0x9F) every few characters.
bool standsAt(std::string_view text, size_t at, std::string_view terminator) {
  for (size_t k = 0; k < terminator.size(); ++k) {
    if (text[at + k] != terminator[k]) return false;
  }
  return true;
}

// The end of the last terminator within text[0, end), or npos.
size_t endOfLastTerminator(std::string_view text, size_t end) {
  for (; end > 0; --end) {
    if (!terminatorLastBytes[static_cast<unsigned char>(text[end - 1])]) continue;
    for (std::string_view terminator : sentenceEnds) {
      if (terminator.size() <= end && standsAt(text, end - terminator.size(), terminator)) {
        return end;
      }
    }
  }
  return std::string_view::npos;
}

// The start of the first terminator within text[start, size), or npos.
size_t startOfFirstTerminator(std::string_view text, size_t start) {
  for (; start < text.size(); ++start) {
    if (!terminatorFirstBytes[static_cast<unsigned char>(text[start])]) continue;
    for (std::string_view terminator : sentenceEnds) {
      if (terminator.size() <= text.size() - start && standsAt(text, start, terminator)) {
        return start;
      }
    }
  }
  return std::string_view::npos;
}

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The start of the code point that ends at `end` (> 0), with code points as text::decodeCodePoint
// divides the text, of which `end` is a boundary: a valid sequence that ends there if there is
// one, else the single byte before it.
size_t previousCodePoint(std::string_view text, size_t end) {
  size_t lead = end - 1;
  while (lead > 0 && end - lead < 4 && isContinuationByte(text[lead])) --lead;
  if (lead + 1 < end && text::decodeCodePoint(text, lead).Length == end - lead) return lead;
  return end - 1;
}

}  // namespace

std::string cleanContextSnippet(std::string_view text, size_t position, std::string_view keyword) {
  size_t start = endOfLastTerminator(text, position);
  if (start == std::string_view::npos) {
    start = position;
    for (size_t n = 0; n < codePointsBeforeWithoutEnd && start > 0; ++n) {
      start = previousCodePoint(text, start);
    }
  }
  const size_t keywordEnd = position + keyword.size();
  size_t end = startOfFirstTerminator(text, keywordEnd);
  if (end == std::string_view::npos) {
    end = keywordEnd +
          text::byteOffsetOfCodePoint(text.substr(keywordEnd), codePointsAfterWithoutEnd);
  }

  std::string window(text.substr(start, end - start));
  // Cleaning deletes bytes, and next to a stray byte of invalid UTF-8 that could join the bytes on
  // either side into a new character, even a terminator ("\xEF \xBC\x9B" would become "；"). So
  // stray bytes become U+FFFD first, and cleaning only ever removes whole characters.
  if (!text::isValidUtf8(window)) window = text::firstRunes(window, window.size());
  re2::RE2::GlobalReplace(&window, sampleMarkerPattern, " ");
  // Every match of text::whitespaceRun; a lambda, so that the test is inlined.
  std::erase_if(window, [](char c) { return text::isAsciiWhitespace(c); });
  re2::StringPiece rest(window);
  if (re2::RE2::Consume(&rest, chapterHeadingPrefix)) window.erase(0, rest.data() - window.data());

  const std::string_view snippet = trimChars(window, snippetTrimSet);
  if (snippet.empty()) return std::string(keyword);
  if (text::countCodePoints(snippet) <= maxSnippetCodePoints) return std::string(snippet);

  // Narrow to 48 code points from 18 before the keyword (or from the start, when it is gone).
  size_t from = 0;
  if (size_t at = snippet.find(keyword); at != std::string_view::npos) {
    const size_t before = text::countCodePoints(snippet.substr(0, at));
    from = before > codePointsBeforeKeyword ? before - codePointsBeforeKeyword : 0;
  }
  return text::firstRunes(snippet.substr(text::byteOffsetOfCodePoint(snippet, from)),
                          maxSnippetCodePoints);
}

}  // namespace analysis
