/*
 * A single left-to-right pass uses the result vector as a stack that ".." pops, and joining copies
 * those views into a string, so the path's storage must live until then.
 */
#include "text/path_segments.h"

namespace text {

std::vector<std::string_view> cleanSegments(std::string_view path, std::string_view separators,
                                            UnmatchedDotDot unmatched) {
  std::vector<std::string_view> segments;
  size_t keptDotDots = 0;  // the ".." segments at the front, which nothing removes
  size_t position = 0;
  while (position <= path.size()) {
    size_t end = path.find_first_of(separators, position);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(position, end - position);
    // With no separator left, end is path.size(), so this step goes past it and ends the loop.
    position = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment != "..") {
      segments.push_back(segment);
    } else if (segments.size() > keptDotDots) {
      // In "../a/.." with kept, keptDotDots is 1, so the last ".." pops "a" and leaves "..".
      segments.pop_back();
    } else if (unmatched == UnmatchedDotDot::kept) {
      segments.push_back(segment);
      ++keptDotDots;
    }
  }
  return segments;
}

std::string joinSegments(std::string root, const std::vector<std::string_view>& segments,
                         char separator) {
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) root.push_back(separator);
    root.append(segments[i]);
  }
  return root;
}

}  // namespace text
