/*
 * Checks the per-system table and the two command lines an update depends on: the one that runs
 * the start script and the one that hands the update over to another process. startCommand takes a
 * row of updateSystems and gives a command, a working folder and a ready-made command line tail;
 * the tail's quoting, by windowsStartArguments, is tested on its own as well. handOverArguments
 * and parseHandOverArguments are tested as a pair, since one process writes the words and another
 * reads them. These are comparisons of values: no process is started.
 */
#include "update/update_system.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/windows_command_line.h"
#include "update/hand_over.h"

namespace update {
namespace {

TEST(UpdateSystemTest, EachSystemHasItsNames) {
  const UpdateSystem expected[] = {
      {"linux", "morvane-local-plugin-linux.zip", "MorvaneLocalPlugin-Linux", "start-linux.sh",
       "morvane-local-plugin", StartScriptForm::posixShell, HandOverProgram::itsOwnFile, false,
       "Linux 插件正在后台更新并重启。"},
      {"windows", "morvane-local-plugin-windows.zip", "MorvaneLocalPlugin-Windows",
       "start-windows.bat", "morvane-local-plugin.exe", StartScriptForm::windowsCmd,
       HandOverProgram::aCopy, true, "Windows 插件正在后台更新并重启。"},
  };
  // The size is asserted first because the loop uses one index for both lists. The order matters
  // too: the start command test takes row 0 as Linux and row 1 as Windows.
  ASSERT_EQ(updateSystems.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const UpdateSystem& row = updateSystems[i];
    const UpdateSystem& want = expected[i];
    SCOPED_TRACE(want.OperatingSystem);
    EXPECT_STREQ(row.OperatingSystem, want.OperatingSystem);
    EXPECT_STREQ(row.PackageFileName, want.PackageFileName);
    EXPECT_STREQ(row.PackageFolderName, want.PackageFolderName);
    EXPECT_STREQ(row.StartScriptName, want.StartScriptName);
    EXPECT_STREQ(row.ProgramName, want.ProgramName);
    EXPECT_EQ(row.StartForm, want.StartForm);
    EXPECT_EQ(row.HandOver, want.HandOver);
    EXPECT_EQ(row.WindowsNamesOnly, want.WindowsNamesOnly);
    EXPECT_STREQ(row.HandOverMessage, want.HandOverMessage);
  }
  EXPECT_EQ(std::string_view(thisUpdateSystem().OperatingSystem), platform::buildOperatingSystem);
}

// The start script is started without any shell reading the folder's path: on POSIX the path
// is one argument of the shell; on Windows cmd gets the script's bare name, in the folder.
TEST(UpdateSystemTest, TheStartScriptIsStartedWithoutAShellReadingThePath) {
  const std::string folder = "C:\\Users\\张三\\插件 & (x) 100%!";
  const StartCommand shell =
      startCommand(updateSystems[0], "/home/张三/插件 & (x) 100%!", {"9000", "a b"}, "/bin/sh");
  // Each argument stays an element of its own, so "a b" needs no quotes and the folder's spaces
  // and "&" are never parsed.
  EXPECT_EQ(shell.Command,
            (std::vector<std::string>{
                "/bin/sh", platform::joinPathName("/home/张三/插件 & (x) 100%!", "start-linux.sh"),
                "9000", "a b"}));
  EXPECT_EQ(shell.WorkingFolder, "");
  EXPECT_EQ(shell.CommandLineTail, "");

  const StartCommand cmd =
      startCommand(updateSystems[1], folder, {"9000", "a&b"}, "C:\\Windows\\System32\\cmd.exe");
  // /D keeps cmd from running AutoRun commands set in the registry, and /C ends cmd once the
  // script is done. The folder travels only as the working folder, because its "&" and "%" would
  // mean something to cmd on the command line.
  EXPECT_EQ(cmd.Command, (std::vector<std::string>{"C:\\Windows\\System32\\cmd.exe", "/D", "/C",
                                                   ".\\start-windows.bat"}));
  EXPECT_EQ(cmd.WorkingFolder, folder);
  // The tail begins with a space so that it can be put straight after the command line. It stays
  // out of Command because windowsCommandLine would quote its words by other rules than cmd's.
  EXPECT_EQ(cmd.CommandLineTail, " \"9000\" \"a&b\"");
  EXPECT_EQ(platform::windowsCommandLine(cmd.Command) + cmd.CommandLineTail,
            "C:\\Windows\\System32\\cmd.exe /D /C .\\start-windows.bat \"9000\" \"a&b\"");
  // Without arguments not even the leading space remains.
  EXPECT_EQ(startCommand(updateSystems[1], folder, {}, "cmd.exe").CommandLineTail, "");
}

// Each argument is put in double quotes and joined to the next by one space; an empty one stays as
// "" so that later ones keep their position. Characters that quotes cannot protect become one
// space each: "9000" with a tab, CR and LF after it ends in three spaces.
TEST(UpdateSystemTest, WindowsArgumentsStayOneWordEachAndKeepThePort) {
  const struct {
    std::vector<std::string> Arguments;
    std::string Text;
  } cases[] = {
      {{}, ""},
      {{"9000"}, "\"9000\""},
      {{" 9000 ", ""}, "\" 9000 \" \"\""},
      {{"9000\t\r\n"}, "\"9000   \""},  // cmd would end the line at the line feed
      {{"9000", "a&b|c<d>e^f(g)"}, "\"9000\" \"a&b|c<d>e^f(g)\""},
      {{"%PATH%", "say \"hi\""}, "\" PATH \" \"say  hi \""},  // cmd would expand or unquote them
      {{"C:\\dir\\"}, "\"C:\\dir\\\\\""},                     // the closing quote stays a quote
  };
  for (const auto& example : cases) {
    EXPECT_EQ(windowsStartArguments(example.Arguments), example.Text);
  }
}

// The parsed plan is compared by writing it out as words again. The last argument holds quotes and
// the one before it is empty, as both are easily lost when words are joined and split.
TEST(HandOverArgumentsTest, APlanComesBackAsItWasGiven) {
  const HandOverPlan plan{4242,
                          8766,
                          "2026.06.15",
                          "C:\\Users\\张三\\Temp\\morvane-plugin-update-1\\extract\\P",
                          "D:\\插件 & (x) 100%! ^",
                          "C:\\Users\\张三\\Temp\\morvane-plugin-update-1",
                          {"9000", "", "a \"b\""}};
  const std::vector<std::string> words = handOverArguments(plan);
  EXPECT_EQ(words.front(), handOverOption);
  auto parsed = parseHandOverArguments(words);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(handOverArguments(*parsed), words);

  // Anything else is the service's own arguments, never a hand-over.
  for (const std::vector<std::string>& other :
       std::vector<std::vector<std::string>>{{},
                                             {"8766"},
                                             {handOverOption, "x", "8766", "v", "p", "f", "u"},
                                             {handOverOption, "1", "65536", "v", "p", "f", "u"},
                                             {handOverOption, "1", "80", "v", "p", "f"}}) {
    // Six words must follow the option before the start arguments begin. Here "x" is no process
    // id, 65536 is one above the highest port, and the last list stops after five words.
    EXPECT_FALSE(parseHandOverArguments(other));
  }
}

}  // namespace
}  // namespace update
