/*
 * Checks the same joins on Windows, where "\" is the separator written and "/" is accepted as
 * well.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(WindowsPathJoinTest, TheTextualJoinsPutOneSeparatorBetweenAndCleanNothing) {
  EXPECT_EQ(joinPathName("C:\\a", "b"), "C:\\a\\b");
  EXPECT_EQ(joinPathName("C:\\a/", "b"), "C:\\a/b");  // either separator ends a folder
  EXPECT_EQ(joinPathName("C:\\", "小说"), "C:\\小说");
  // ".." is kept, since this join is purely textual.
  EXPECT_EQ(joinPathName("a\\..", "b"), "a\\..\\b");
  EXPECT_EQ(joinPlatformPath("C:\\a", "b/c\\d"), "C:\\a\\b\\c\\d");
}

TEST(WindowsPathJoinTest, JoinPathsSkipsEmptyPartsAndCleans) {
  EXPECT_EQ(joinPaths("C:\\Users\\li\\", "../小说/./a"), "C:\\Users\\小说\\a");
  // Cleaning also turns "/" into "\" and drops doubled and trailing separators.
  EXPECT_EQ(joinPaths("", "x//y/"), "x\\y");
  EXPECT_EQ(joinPaths("D:\\a", ""), "D:\\a");
}

}  // namespace
}  // namespace platform
