#include "platform/windows_path_clean.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(CleanWindowsPathTest, NormalFormByTextAlone) {
  struct {
    const char* Path;
    const char* Clean;
  } cases[] = {
      {"", "."},
      {".", "."},
      {"a/b\\c", "a\\b\\c"},
      {"a//b\\\\c\\", "a\\b\\c"},
      {"a/./b/.", "a\\b"},
      {"a/b/../c", "a\\c"},
      {"a/..", "."},
      {"../a/../..", "..\\.."},
      {"\\", "\\"},
      {"/a/../..", "\\"},
      {"\\..\\a", "\\a"},
      {"C:", "C:."},
      {"C:\\", "C:\\"},
      {"C:/", "C:\\"},
      {"c:\\Users\\..\\..\\Temp\\", "c:\\Temp"},
      {"C:a\\..\\..", "C:.."},
      {"\\\\server\\share", "\\\\server\\share"},
      {"//server/share/a/../../..", "\\\\server\\share\\"},
      {"\\\\server\\share\\dir\\.\\file", "\\\\server\\share\\dir\\file"},
      {"/tmp/morvane-plugin-update-1/extract", "\\tmp\\morvane-plugin-update-1\\extract"},
      {".\\a:", ".\\a:"},
      {"x/../c:/d", ".\\c:\\d"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cleanWindowsPath(c.Path), c.Clean) << "path: " << c.Path;
  }
}

}  // namespace
}  // namespace platform
