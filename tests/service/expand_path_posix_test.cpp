#include "service/expand_path.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/files.h"

namespace service {
namespace {

// The POSIX forms; the Windows forms are covered by the Windows build's own tests.
class ExpandPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("HOME");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    savedHome_ = home ? home : "";
    // Tells an unset HOME from an empty one, so TearDown can put back exactly what was there.
    hadHome_ = home != nullptr;
    ::setenv("HOME", "/home/reader", 1);
    cwd_ = platform::workingFolder().value();
  }
  void TearDown() override {
    if (hadHome_) {
      ::setenv("HOME", savedHome_.c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }
  std::string cwd_;

 private:
  std::string savedHome_;
  bool hadHome_ = false;
};

TEST_F(ExpandPathTest, FormsThatExpand) {
  const std::pair<std::string, std::string> cases[] = {
      {"/data/小说", "/data/小说"},
      {"\"/data/小说\"", "/data/小说"},
      {"'\"/data/小说\"'", "/data/小说"},
      {"\"/data/小说", "/data/小说"},  // a quote on one end only
      {"\"/data/a b\"", "/data/a b"},  // spaces inside the quotes stay
      {"/data/“x”", "/data/“x”"},      // typographic quotes stay
      {"/data//a/./b/../c/", "/data/a/c"},
      {"~", "/home/reader"},
      {"~/", "/home/reader"},
      {"~/小说/../书", "/home/reader/书"},
      {"\"\"", ""},       // quotes only: the working folder
      {"小说", "/小说"},  // relative: joined to the working folder
  };
  for (const auto& [input, expected] : cases) {
    core::Expected<std::string> path = expandPath(input);
    ASSERT_TRUE(path.ok()) << input << ": " << path.error();
    std::string want = expected;
    if (input == "\"\"") want = cwd_;
    if (input == "小说") want = cwd_ + expected;
    EXPECT_EQ(*path, want) << input;
  }
}

// "~user" is kept as a plain name under the working folder, yet it fails like "~" when there is no
// home. An empty HOME counts as undefined.
TEST_F(ExpandPathTest, TildeOtherFormsStayButStillNeedTheHome) {
  EXPECT_EQ(*expandPath("~user/小说"), cwd_ + "/~user/小说");
  ::setenv("HOME", "", 1);
  for (const char* input : {"~", "~/a", "~user", "~小说"}) {
    core::Expected<std::string> path = expandPath(input);
    ASSERT_FALSE(path.ok()) << input;
    EXPECT_EQ(path.error(), "$HOME is not defined");
  }
}

TEST_F(ExpandPathTest, NulIsAnInvalidArgument) {
  // The length is given because a C string would end at the NUL: five characters of "/data", the
  // NUL and the x make 7.
  core::Expected<std::string> path = expandPath(std::string("/data\0x", 7));
  ASSERT_FALSE(path.ok());
  EXPECT_EQ(path.error(), "invalid argument");
}

}  // namespace
}  // namespace service
