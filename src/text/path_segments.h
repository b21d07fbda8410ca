// The lexical clean-up that every path form of the service shares: a path is cut into segments
// at its separators, empty and "." segments go, and each ".." takes away the segment before it.
// What differs between the forms is a parameter: which characters separate (a URL and a POSIX
// path know "/" alone, a Windows path "\" too), and what becomes of a ".." with nothing left to
// take away (a URL and a rooted path drop it, a relative file path keeps it, since it climbs
// above where the path starts). Each form adds its own root and separator around the segments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace text {

// What becomes of a ".." that finds no segment before it to remove.
enum class UnmatchedDotDot { dropped, kept };

// The clean segments of `path`, split at any character of `separators`, in order. Kept ".."
// segments can only stand at the start: a later ".." removes the segment before it. The views
// point into `path`.
std::vector<std::string_view> cleanSegments(std::string_view path, std::string_view separators,
                                            UnmatchedDotDot unmatched);

// The segments joined by `separator`, after `root` ("", "/", "C:\", ...).
std::string joinSegments(std::string root, const std::vector<std::string_view>& segments,
                         char separator);

}  // namespace text
