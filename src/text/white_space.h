// The two white-space rules of the service, which differ on purpose:
// - whitespaceRun, "\s+" in RE2 syntax: runs of exactly the five ASCII characters tab, line feed,
//   form feed, carriage return and space. Collapsing and deleting whitespace in samples, titles
//   and snippets uses it; U+3000 and U+00A0 are not whitespace for it.
// - the Unicode White_Space property, used to trim user input (the scan path) and file names.
#pragma once

#include <string_view>

#include <re2/re2.h>

namespace text {

// Compiled once at start-up and only read afterwards; RE2 objects are safe to share between
// threads. No other static initialiser may use it (their order across files is unspecified).
extern const re2::RE2 whitespaceRun;

inline bool isAsciiWhitespace(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// True for the code points with the Unicode White_Space property.
bool isUnicodeWhiteSpace(char32_t codePoint);

// The text without leading and trailing Unicode White_Space.
std::string_view trimUnicodeWhiteSpace(std::string_view text);

}  // namespace text
