/*
 * Checks the three path joins on POSIX: joinPathName only puts a separator between,
 * joinPlatformPath also turns "\" into "/", and joinPaths cleans the result.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(PathJoinTest, TheTextualJoinsPutOneSeparatorBetweenAndCleanNothing) {
  const struct {
    const char* Folder;
    const char* Name;
    const char* Joined;
  } names[] = {
      // The last: a name may hold a backslash on POSIX.
      {"/a", "b", "/a/b"},         {"/a/", "b", "/a/b"},      {"", "b", "/b"},
      {"a/..", "./b", "a/.././b"}, {"/a", "b\\c", "/a/b\\c"},
  };
  for (const auto& example : names) {
    EXPECT_EQ(joinPathName(example.Folder, example.Name), example.Joined) << example.Name;
  }
  EXPECT_EQ(joinPlatformPath("/a", "b\\c/d"), "/a/b/c/d");  // a package entry's separators
  EXPECT_EQ(joinPlatformPath("/a/", "b"), "/a/b");
}

TEST(PathJoinTest, JoinPathsSkipsEmptyPartsAndCleans) {
  // ".." takes away "li" and "." disappears, leaving /home/小说/a.
  EXPECT_EQ(joinPaths("/home/li/", "../小说/./a"), "/home/小说/a");
  // An empty first part adds no separator, so the result stays relative; joinPathName gives "/b"
  // for an empty folder.
  EXPECT_EQ(joinPaths("", "x//y/"), "x/y");
  EXPECT_EQ(joinPaths("/a", ""), "/a");
  EXPECT_EQ(joinPaths("", ""), "");
}

}  // namespace
}  // namespace platform
