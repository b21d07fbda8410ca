#include "platform/paths.h"

#include <vector>

#include "platform/files.h"
#include "platform/system_error_text.h"

namespace platform {

const char pathSeparator = '/';

bool isPathSeparator(char c) { return c == '/'; }

const char* const homeVariable = "HOME";
const char* const homeUndefinedText = "$HOME is not defined";

bool startsWithHomeSeparator(std::string_view text) { return text.starts_with("~/"); }

namespace {

// POSIX lexical clean: "/" is the only separator.
std::string cleanPosixPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path.front() == '/';
  std::vector<std::string_view> elements;
  size_t position = 0;
  while (position <= path.size()) {
    size_t slash = path.find('/', position);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view element = path.substr(position, slash - position);
    if (element == "..") {
      if (!elements.empty() && elements.back() != "..") {
        elements.pop_back();
      } else if (!rooted) {
        elements.push_back(element);
      }
    } else if (!element.empty() && element != ".") {
      elements.push_back(element);
    }
    position = slash + 1;
  }
  std::string clean = rooted ? "/" : "";
  for (size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) clean.push_back('/');
    clean.append(elements[i]);
  }
  return clean.empty() ? "." : clean;
}

}  // namespace

std::string joinPaths(const std::string& first, const std::string& second) {
  if (first.empty()) return second.empty() ? std::string() : cleanPosixPath(second);
  if (second.empty()) return cleanPosixPath(first);
  return cleanPosixPath(first + "/" + second);
}

core::Expected<std::string> absoluteCleanPath(const std::string& path) {
  if (path.find('\0') != std::string::npos) return core::fail("invalid argument");
  if (!path.empty() && path.front() == '/') return cleanPosixPath(path);
  std::optional<std::string> current = workingFolder();
  if (!current) return lastSystemFailure("getwd", ".");
  return joinPaths(*current, path);
}

}  // namespace platform
