/*
 * Joins and cleans paths by POSIX rules. An absolute path is cleaned as it stands, while a
 * relative one is first joined to the working folder; both end in the same textual cleaning, so
 * links are not resolved.
 */
#include "platform/paths.h"

#include "platform/files.h"
#include "platform/system_error_text.h"
#include "text/path_segments.h"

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
  // Above the root there is nothing to climb to; a relative path keeps its leading "..".
  const std::string clean = text::joinSegments(
      rooted ? "/" : "",
      text::cleanSegments(path, "/",
                          rooted ? text::UnmatchedDotDot::dropped : text::UnmatchedDotDot::kept),
      '/');
  // A relative path whose elements cancel out, such as "a/..", leaves no text; "." stands for it.
  return clean.empty() ? "." : clean;
}

}  // namespace

std::string joinPaths(const std::string& first, const std::string& second) {
  // An empty first part must not reach the join below, where "" and "a" would become the absolute
  // "/a". Two empty parts stay empty, not ".".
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
