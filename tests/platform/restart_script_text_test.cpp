#include "platform/restart_script_text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(RestartScriptTextTest, WindowsScriptIsTheFourLinesWithThePathsInQuotes) {
  const std::string package = "C:\\Users\\李雷\\AppData\\Local\\Temp\\morvane-plugin-update-42\\extract\\"
                              "MorvaneLocalPlugin-Windows";
  const std::string work = "D:\\Tools\\Morvane Plugin";
  const std::string start = work + "\\start-windows.bat";
  const std::string script = windowsRestartScript(package, work, start);
  EXPECT_EQ(script,
            "@echo off\n"
            "timeout /t 2 /nobreak >nul\n"
            "xcopy /E /Y /I \"" + package + "\" \"" + work + "\" >nul\n"
            "start \"\" \"" + start + "\"\n");
  EXPECT_EQ(script.size(), 75 + package.size() + work.size() + start.size());
  EXPECT_EQ(script.find('\r'), std::string::npos);
  EXPECT_EQ(windowsRestartScript("", "", "").size(), 75u);
}

TEST(RestartScriptTextTest, PosixScriptQuotesEveryPath) {
  EXPECT_EQ(posixRestartScript("/tmp/u/extract/MorvaneLocalPlugin-Linux", "/home/li/it's here",
                               "/home/li/it's here/start-linux.sh"),
            "#!/bin/sh\n"
            "sleep 2\n"
            "cp -R '/tmp/u/extract/MorvaneLocalPlugin-Linux/.' '/home/li/it'\\''s here' >/dev/null 2>&1\n"
            "sh '/home/li/it'\\''s here/start-linux.sh' </dev/null >/dev/null 2>&1 &\n");
  EXPECT_EQ(shellQuote("$(rm -rf ~)'`"), "'$(rm -rf ~)'\\''`'");
}

}  // namespace
}  // namespace platform
