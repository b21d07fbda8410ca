/*
 * Joins argument words into one command line, escaping each word by itself so that the receiving
 * program splits the line back into the same words.
 */
#include "platform/windows_command_line.h"

namespace platform {

namespace {

void appendWord(std::string& out, const std::string& word) {
  if (word.empty()) {
    out += "\"\"";
    return;
  }
  bool hasSpace = false;
  bool hasQuote = false;
  for (char c : word) {
    if (c == ' ' || c == '\t') hasSpace = true;
    if (c == '"') hasQuote = true;
  }
  if (!hasSpace && !hasQuote) {
    out += word;
    return;
  }
  if (hasSpace) out += '"';
  size_t backslashes = 0;
  for (char c : word) {
    if (c == '\\') {
      ++backslashes;
      out += c;
      continue;
    }
    if (c == '"') {
      // The run of backslashes is already copied once, so this doubles it and adds one for the
      // quote: one backslash before a quote becomes three.
      out.append(backslashes + 1, '\\');
    }
    backslashes = 0;
    out += c;
  }
  if (hasSpace) {
    // Doubled so that a trailing backslash does not escape the closing quote.
    out.append(backslashes, '\\');
    out += '"';
  }
}

}  // namespace

std::string windowsCommandLine(const std::vector<std::string>& words) {
  std::string line;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) line += ' ';
    appendWord(line, words[i]);
  }
  return line;
}

}  // namespace platform
