/*
 * Checks how a path is cut into clean segments, with empty and "." segments removed and ".."
 * resolved against the segment before it, and how segments are joined again after a root.
 */
#include "text/path_segments.h"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

struct SegmentCase {
  const char* Path;
  const char* Separators;
  UnmatchedDotDot Unmatched;
  const char* Joined;  // the segments joined by "|"
};

TEST(PathSegments, CleanSegments) {
  constexpr auto dropped = UnmatchedDotDot::dropped;
  constexpr auto kept = UnmatchedDotDot::kept;
  // In "a/../../b" the first ".." removes "a" and the second finds nothing to remove, so it stays
  // when kept. A kept ".." is not itself removed by the next one.
  const SegmentCase cases[] = {
      {"", "/", dropped, ""},
      {"/", "/", dropped, ""},
      {"a//b/./c/", "/", dropped, "a|b|c"},
      {"a/b/../c", "/", dropped, "a|c"},
      {"../a", "/", dropped, "a"},
      {"../a", "/", kept, "..|a"},
      {"../../a/../b", "/", kept, "..|..|b"},
      {"a/../../b", "/", kept, "..|b"},
      {"a\\b/c", "/", dropped, "a\\b|c"},
      {"a\\b/c", "/\\", dropped, "a|b|c"},
      {"\\..\\a", "/\\", dropped, "a"},
      {"...", "/", dropped, "..."},
  };
  for (const SegmentCase& c : cases) {
    EXPECT_EQ(joinSegments("", cleanSegments(c.Path, c.Separators, c.Unmatched), '|'), c.Joined)
        << c.Path;
  }
}

TEST(PathSegments, JoinSegmentsAfterTheRoot) {
  EXPECT_EQ(joinSegments("/", {}, '/'), "/");
  // The root brings its own separator, so none is added before the first segment.
  EXPECT_EQ(joinSegments("C:\\", {"a", "b"}, '\\'), "C:\\a\\b");
}

}  // namespace
}  // namespace text
