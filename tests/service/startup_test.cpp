#include "service/startup.h"

#include <gtest/gtest.h>

namespace service {
namespace {

TEST(StartupTest, PortChoice) {
  struct Case {
    std::vector<std::string> Arguments;
    std::string Environment;
    std::string Port;
  };
  const Case cases[] = {
      {{}, "", "8766"},
      {{}, "9001", "9001"},
      {{}, " 9001 ", " 9001 "},    // the environment is used unchanged
      {{" 9002 "}, "", "9002"},    // the argument is trimmed
      {{"9002"}, "9001", "9002"},  // the argument wins
      {{"   "}, "9001", "8766"},   // a blank argument gives the default
      {{""}, "9001", "8766"},
      {{"\u3000"
        "9003\t"},
       "",
       "9003"},                        // Unicode white space
      {{"9002", "9004"}, "", "9002"},  // further arguments are ignored
      {{"abc"}, "", "abc"},            // never parsed here
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choosePort(c.Arguments, c.Environment), c.Port)
        << "arguments " << c.Arguments.size() << ", environment '" << c.Environment << "'";
  }
}

TEST(StartupTest, BannerIsThreeExactLines) {
  EXPECT_EQ(startupBanner("127.0.0.1:0", "windows", "amd64"),
            "Morvane本地插件已启动：http://127.0.0.1:0\n"
            "保持这个窗口打开，然后回到网页点击“检测本地插件”。\n"
            "当前系统：windows/amd64\n");
}

}  // namespace
}  // namespace service
