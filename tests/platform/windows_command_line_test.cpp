#include "platform/windows_command_line.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(WindowsCommandLineTest, QuotesWhatTheArgumentParserWouldSplit) {
  struct {
    std::vector<std::string> Words;
    const char* Line;
  } cases[] = {
      {{"cmd", "/C", "start", "", "C:\\Temp\\morvane-plugin-update.bat"},
       "cmd /C start \"\" C:\\Temp\\morvane-plugin-update.bat"},
      {{"cmd", "/C", "start", "",
        "C:\\Users\\Li Lei\\AppData\\Local\\Temp\\morvane-plugin-update.bat"},
       "cmd /C start \"\" \"C:\\Users\\Li Lei\\AppData\\Local\\Temp\\morvane-plugin-update.bat\""},
      {{"a\tb", "中文 路径"}, "\"a\tb\" \"中文 路径\""},
      {{"trailing \\"}, "\"trailing \\\\\""},
      {{"say \"hi\""}, "\"say \\\"hi\\\"\""},
      {{"a\\\"b"}, "a\\\\\\\"b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windowsCommandLine(c.Words), c.Line);
  }
}

}  // namespace
}  // namespace platform
