// The Windows command line on any words: the words of the input (separated by NUL bytes) are
// joined into one command line, which is then split again as a Windows program's C runtime
// splits it (the rules below, which CommandLineToArgvW shares for every line this quoting can
// make).
//
// Properties: the split gives back as many words as went in, each as it was, after every other
// argument, and the first word by the rule for the program's name, when it can be a program's
// path (no double quote; no trailing backslash after a space).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/windows_command_line.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The program's name: up to the next double quote when it starts with one (the quotes dropped),
// else up to the first space or tab; no backslash is special. Then the blanks after it.
std::string programName(std::string_view& line) {
  std::string name;
  size_t at = 0;
  if (!line.empty() && line[0] == '"') {
    const size_t close = line.find('"', 1);
    name = std::string(line.substr(1, close == std::string_view::npos ? close : close - 1));
    at = close == std::string_view::npos ? line.size() : close + 1;
  } else {
    while (at < line.size() && !isBlank(line[at])) name += line[at++];
  }
  while (at < line.size() && isBlank(line[at])) ++at;
  line.remove_prefix(at);
  return name;
}

// The arguments after the program's name:
// - blanks outside double quotes separate arguments;
// - 2n backslashes and a double quote give n backslashes, and the quote opens or closes a quoted
//   part (inside one, a second quote right after a closing one is a literal quote);
// - 2n+1 backslashes and a double quote give n backslashes and a literal quote;
// - backslashes before anything else are literal.
std::vector<std::string> arguments(std::string_view line) {
  std::vector<std::string> words;
  size_t at = 0;
  for (;;) {
    while (at < line.size() && isBlank(line[at])) ++at;
    if (at == line.size()) return words;
    std::string word;
    bool quoted = false;
    while (at < line.size() && (quoted || !isBlank(line[at]))) {
      size_t backslashes = 0;
      while (at < line.size() && line[at] == '\\') {
        ++backslashes;
        ++at;
      }
      if (at < line.size() && line[at] == '"') {
        word.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          word += '"';
        } else if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
          word += '"';
          ++at;
        } else {
          quoted = !quoted;
        }
        ++at;
      } else {
        word.append(backslashes, '\\');
        if (at < line.size() && (quoted || !isBlank(line[at]))) word += line[at++];
      }
    }
    words.push_back(std::move(word));
  }
}

bool canBeProgramPath(std::string_view word) {
  if (word.find('"') != std::string_view::npos) return false;
  const bool blank = word.find_first_of(" \t") != std::string_view::npos;
  return !(blank && word.ends_with('\\'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (;;) {
    const size_t nul = rest.find('\0');
    words.emplace_back(rest.substr(0, nul));
    if (nul == std::string_view::npos) break;
    rest.remove_prefix(nul + 1);
  }

  // Every word as an argument, behind a program's name.
  std::vector<std::string> command = {"program.exe"};
  command.insert(command.end(), words.begin(), words.end());
  const std::string line = platform::windowsCommandLine(command);
  std::string_view afterName = line;
  FUZZ_CHECK(programName(afterName) == "program.exe");
  FUZZ_CHECK(arguments(afterName) == words);

  // The first word as the program's name.
  if (canBeProgramPath(words.front())) {
    const std::string whole = platform::windowsCommandLine(words);
    std::string_view wholeLine = whole;
    FUZZ_CHECK(programName(wholeLine) == words.front());
    FUZZ_CHECK(arguments(wholeLine) == std::vector<std::string>(words.begin() + 1, words.end()));
  }
  return 0;
}
