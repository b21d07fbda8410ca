// The Windows side of the process layer, run under Wine: the environment and the working folder
// arrive as UTF-8 whatever they hold.
#include "platform/process.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/files.h"

namespace platform {
namespace {

TEST(WindowsProcessTest, EnvironmentAndWorkingDirectoryInUtf8) {
  ASSERT_TRUE(::SetEnvironmentVariableW(L"MORVANE_TEST_VALUE", L"\u73af\u5883\u53d8\u91cf"));
  EXPECT_EQ(environmentValue("MORVANE_TEST_VALUE"), "环境变量");
  ASSERT_TRUE(::SetEnvironmentVariableW(L"MORVANE_TEST_VALUE", nullptr));
  EXPECT_EQ(environmentValue("MORVANE_TEST_VALUE"), "");
  const std::string longValue(5000, 'v');
  ASSERT_TRUE(::SetEnvironmentVariableA("MORVANE_TEST_VALUE", longValue.c_str()));
  EXPECT_EQ(environmentValue("MORVANE_TEST_VALUE"), longValue);
  ::SetEnvironmentVariableW(L"MORVANE_TEST_VALUE", nullptr);

  std::optional<std::string> cwd = workingFolder();
  ASSERT_TRUE(cwd.has_value());
  ASSERT_GE(cwd->size(), 3u);
  EXPECT_EQ(cwd->substr(1, 2), ":\\") << *cwd;
  EXPECT_EQ(std::string(buildOperatingSystem), "windows");
}

}  // namespace
}  // namespace platform
