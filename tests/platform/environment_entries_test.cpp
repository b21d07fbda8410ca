/*
 * Checks how environmentWith merges variables to be set into inherited "NAME=value" entries: an
 * inherited entry of the same name is dropped and the new one added, with NameCase deciding which
 * names are the same and where the new entries go.
 */
#include "platform/environment_entries.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(EnvironmentEntriesTest, SetsVariablesOverTheInheritedOnes) {
  const std::vector<std::string> inherited = {"PATH=/bin", "HOME=/home/li", "path=/lower",
                                              "EMPTY=", "ODD"};
  // HOME replaces its old entry and moves to the end, while "path" stays beside "PATH". The value
  // "a=b !%&" shows that a value may itself hold "=".
  const std::vector<EnvironmentVariable> set = {{"HOME", "/home/张三"}, {"MORVANE_X", "a=b !%&"}};
  EXPECT_EQ(environmentWith(inherited, set, NameCase::exact),
            (std::vector<std::string>{"PATH=/bin", "path=/lower", "EMPTY=", "ODD",
                                      "HOME=/home/张三", "MORVANE_X=a=b !%&"}));
  EXPECT_EQ(environmentWith(inherited, {}, NameCase::exact), inherited);
}

TEST(EnvironmentEntriesTest, WindowsNamesIgnoreCaseAndStaySorted) {
  const std::vector<std::string> inherited = {"=C:=C:\\work", "ALLUSERSPROFILE=C:\\ProgramData",
                                              "Path=C:\\Windows", "TEMP=C:\\Temp",
                                              "windir=C:\\Windows"};
  // The new spelling wins: "Path" gives way to "PATH" and "TEMP" to "temp". The entry whose name
  // starts with "=" is kept and stays first.
  const std::vector<EnvironmentVariable> set = {
      {"PATH", "D:\\工具"}, {"MORVANE_UPDATE_PID", "7"}, {"temp", "C:\\Users\\张三\\Temp"}};
  EXPECT_EQ(environmentWith(inherited, set, NameCase::ignored),
            (std::vector<std::string>{"=C:=C:\\work", "ALLUSERSPROFILE=C:\\ProgramData",
                                      "MORVANE_UPDATE_PID=7", "PATH=D:\\工具",
                                      "temp=C:\\Users\\张三\\Temp", "windir=C:\\Windows"}));
}

}  // namespace
}  // namespace platform
