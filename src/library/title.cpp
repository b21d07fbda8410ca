#include "library/title.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include <re2/re2.h>

#include "text/utf8.h"
#include "text/utf8_validation.h"
#include "text/white_space.h"

namespace library {
namespace {

// Compiled once at start-up, only read afterwards (RE2 objects are safe to share between
// threads). "\s" is the five ASCII whitespace characters and "\d" the ASCII digits.
const RE2 leadingNumber("^\\d+[\\._\\-\\s]*");
const RE2 bracketedSpan("[\\[\\(（].*?[\\]\\)）]");
const RE2 leadingSeparators("^[#%_,，、\\-\\s]+");
const RE2 titleLabel("^(书名|小说名|标题)[:：]");
const RE2 chapterHeading("^第[一二三四五六七八九十百千万\\d]+[章节回集]");

constexpr std::size_t shortestNameTitle = 4;
constexpr std::size_t shortestLineTitle = 4;
constexpr std::size_t longestLineTitle = 40;

// The name of step 1, with each byte that is not valid UTF-8 standing as U+FFFD so that the
// patterns see it as one character, as they see every other.
std::string fileName(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  std::string_view base = separator == std::string_view::npos ? path : path.substr(separator + 1);
  const std::size_t dot = base.rfind('.');
  if (dot != std::string_view::npos) base = base.substr(0, dot);
  if (text::isValidUtf8(base)) return std::string(base);
  return text::firstRunes(base, std::numeric_limits<std::size_t>::max());
}

std::string cleanedName(std::string name) {
  RE2::Replace(&name, leadingNumber, "");
  RE2::GlobalReplace(&name, bracketedSpan, "");
  RE2::Replace(&name, leadingSeparators, "");
  return std::string(text::trimUnicodeWhiteSpace(name));
}

// The first title line of the sample's head, cleaned; empty when no line qualifies.
std::string titleLine(std::string_view sample) {
  const std::string head = text::firstRunes(sample, titleSampleCodePoints);
  std::string_view rest = head;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find_first_of("\r\n"), rest.size());
    std::string line(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (line.empty()) continue;
    RE2::GlobalReplace(&line, text::whitespaceRun, "");
    RE2::Replace(&line, titleLabel, "");
    RE2::Replace(&line, leadingSeparators, "");
    const std::size_t length = text::countCodePoints(line);
    if (length >= shortestLineTitle && length <= longestLineTitle &&
        !RE2::PartialMatch(line, chapterHeading)) {
      return line;
    }
  }
  return std::string();
}

}  // namespace

std::string titleFromPath(std::string_view path, std::string_view sample) {
  std::string name = fileName(path);
  std::string cleaned = cleanedName(name);
  if (text::countCodePoints(cleaned) >= shortestNameTitle) return cleaned;
  std::string line = titleLine(sample);
  if (!line.empty()) return line;
  return cleaned.empty() ? name : cleaned;
}

}  // namespace library
