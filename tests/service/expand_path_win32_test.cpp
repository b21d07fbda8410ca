// The scan path's expansion in Windows rules: drive letters, UNC shares, either separator, the
// user's profile for a leading "~" (also "~\"), and the system's full-path rule for relative
// forms. Runs under Wine in CI; the POSIX forms are in expand_path_posix_test.cpp.
#include "service/expand_path.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "platform/process.h"

namespace service {
namespace {

class ExpandPathWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = platform::environmentValue("USERPROFILE");
    setProfile(L"C:\\Users\\\u8bfb\u8005");  // C:\Users\读者
    cwd_ = platform::workingFolder().value();
  }
  void TearDown() override {
    ::SetEnvironmentVariableA("USERPROFILE", nullptr);
    if (!saved_.empty()) {
      const int length = ::MultiByteToWideChar(CP_UTF8, 0, saved_.c_str(), -1, nullptr, 0);
      std::wstring wide(static_cast<size_t>(length), L'\0');
      ::MultiByteToWideChar(CP_UTF8, 0, saved_.c_str(), -1, wide.data(), length);
      setProfile(wide.c_str());
    }
  }
  static void setProfile(const wchar_t* value) { ::SetEnvironmentVariableW(L"USERPROFILE", value); }

  std::string cwd_;  // e.g. Z:\build\tests\service

 private:
  std::string saved_;
};

TEST_F(ExpandPathWindowsTest, FormsThatExpand) {
  const std::string drive = cwd_.substr(0, 2);  // the working folder's drive, "Z:"
  const std::pair<std::string, std::string> cases[] = {
      {"D:\\小说", "D:\\小说"},
      {"D:\\小说\\", "D:\\小说"},              // trailing separator dropped
      {"D:/小说/第一卷", "D:\\小说\\第一卷"},  // "/" separators
      {"\"D:\\小说\\\"", "D:\\小说"},          // quoted, as Explorer copies it
      {"'\"D:\\a b\"'", "D:\\a b"},
      {"D:\\a\\\\b\\.\\c\\..\\d", "D:\\a\\b\\d"},
      {"D:\\a\\..\\..\\b", "D:\\b"},
      {"D:\\", "D:\\"},  // a drive root keeps its separator
      {"\\\\server\\share\\小说\\", "\\\\server\\share\\小说"},
      {"//server/share/小说", "\\\\server\\share\\小说"},
      {"Q:小说", "Q:\\小说"},        // drive-relative, no current dir on Q:
      {"\\小说", drive + "\\小说"},  // rooted: the current drive
      {"小说", cwd_ + "\\小说"},     // relative: the working folder
      {"\"\"", cwd_},                // quotes only: the working folder
      {"~", "C:\\Users\\读者"},
      {"~\\小说", "C:\\Users\\读者\\小说"},
      {"~/小说/../书", "C:\\Users\\读者\\书"},
      {"~/", "C:\\Users\\读者"},
      {"~user\\小说", cwd_ + "\\~user\\小说"},  // not a home form: a plain name
  };
  for (const auto& [input, expected] : cases) {
    core::Expected<std::string> path = expandPath(input);
    ASSERT_TRUE(path.ok()) << input << ": " << path.error();
    EXPECT_EQ(*path, expected) << input;
  }
}

TEST_F(ExpandPathWindowsTest, FailuresOfTheHomeFormsAndOfNul) {
  setProfile(nullptr);
  for (const char* input : {"~", "~\\a", "~/a", "~user", "\"~\""}) {
    core::Expected<std::string> path = expandPath(input);
    ASSERT_FALSE(path.ok()) << input;
    EXPECT_EQ(path.error(), "%userprofile% is not defined") << input;
  }
  setProfile(L"");
  EXPECT_EQ(expandPath("~").error(), "%userprofile% is not defined");

  core::Expected<std::string> path = expandPath(std::string("D:\\a\0b", 6));
  ASSERT_FALSE(path.ok());
  EXPECT_EQ(path.error(), "invalid argument");
}

}  // namespace
}  // namespace service
