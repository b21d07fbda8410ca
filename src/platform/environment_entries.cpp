#include "platform/environment_entries.h"

#include <algorithm>
#include <string_view>

#include "text/ascii.h"

namespace platform {

namespace {

// The name of a "NAME=value" entry. A leading "=" belongs to the name: Windows lists the
// current folder of each drive as "=C:=C:\...".
std::string_view nameOf(std::string_view entry) {
  // Searching from index 1 skips a leading "=", so "=C:=C:\dir" yields "=C:". An entry with no
  // later "=" is all name.
  const size_t equals = entry.find('=', 1);
  return equals == std::string_view::npos ? entry : entry.substr(0, equals);
}

bool sameName(std::string_view a, std::string_view b, NameCase names) {
  return names == NameCase::exact ? a == b : text::equalsIgnoringAsciiCase(a, b);
}

// Windows orders its block by the upper-case form of each name ("_" after the letters' upper
// case, before their lower case), so the fold here is to upper case.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool nameBefore(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(upper(x)) < static_cast<unsigned char>(upper(y));
  });
}

}  // namespace

std::vector<std::string> environmentWith(const std::vector<std::string>& entries,
                                         const std::vector<EnvironmentVariable>& variables,
                                         NameCase names) {
  std::vector<std::string> result;
  result.reserve(entries.size() + variables.size());
  for (const std::string& entry : entries) {
    const bool replaced = std::any_of(
        variables.begin(), variables.end(),
        [&](const auto& variable) { return sameName(nameOf(entry), variable.Name, names); });
    if (!replaced) result.push_back(entry);
  }
  for (const EnvironmentVariable& variable : variables) {
    result.push_back(variable.Name + "=" + variable.Value);
  }
  if (names == NameCase::ignored) {
    std::stable_sort(result.begin(), result.end(), [](const std::string& a, const std::string& b) {
      return nameBefore(nameOf(a), nameOf(b));
    });
  }
  return result;
}

}  // namespace platform
