#include "update/restart_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "platform/process.h"

namespace update {
namespace {

// Paths with everything that cmd or a code page could misread: Chinese names, spaces, "&", "^",
// "(", ")", "%" (cmd expands it in a batch file's text) and "!" (delayed expansion).
RestartHandOver awkwardHandOver() {
  const std::string temporary = "C:\\Users\\张三\\AppData\\Local\\Temp\\morvane-plugin-update-42";
  const std::string work = "D:\\插件 & (新) 100%!^x";
  return {temporary + "\\extract\\MorvaneLocalPlugin-Windows",
          work,
          work + "\\start-windows.bat",
          {"9000"},
          temporary,
          "C:\\Users\\张三\\AppData\\Local\\Temp\\morvane-plugin-update.bat",
          4242};
}

TEST(RestartScriptTest, WindowsScriptIsAsciiWithoutPathsAndReadsItsVariablesQuoted) {
  const std::string script = windowsRestartScript();
  for (char c : script) {
    ASSERT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7f)) << int(c);
  }
  // Every line ends in CR LF, the last included.
  ASSERT_GE(script.size(), 2u);
  EXPECT_EQ(script.substr(script.size() - 2), "\r\n");
  for (size_t at = script.find('\n'); at != std::string::npos; at = script.find('\n', at + 1)) {
    ASSERT_GT(at, 0u);
    EXPECT_EQ(script[at - 1], '\r') << "line ending at " << at;
  }

  // A path variable is only ever read as !NAME! inside double quotes: the one form that cmd
  // leaves alone whatever the value holds. The process id, digits only, may use %NAME%; the
  // arguments are a list of quoted words.
  for (const platform::EnvironmentVariable& variable :
       windowsRestartEnvironment(awkwardHandOver())) {
    const std::string& name = variable.Name;
    size_t uses = 0;
    for (size_t at = script.find(name); at != std::string::npos; at = script.find(name, at + 1)) {
      const size_t lineStart = script.rfind('\n', at) + 1;  // 0 on the first line
      const std::string_view line(script.data() + lineStart, script.find('\r', at) - lineStart);
      if (line.rfind("rem ", 0) == 0) continue;
      ++uses;
      const std::string_view around(script.data() + at - 1, name.size() + 2);
      if (name == "MORVANE_UPDATE_PID") {
        EXPECT_EQ(around, "%" + name + "%") << line;
        continue;
      }
      EXPECT_EQ(around, "!" + name + "!") << line;
      if (name == "MORVANE_UPDATE_ARGUMENTS") continue;  // quoted already: windowsStartArguments
      const auto quotesBefore = std::count(script.begin() + lineStart, script.begin() + at, '"');
      EXPECT_EQ(quotesBefore % 2, 1) << line;
    }
    EXPECT_GT(uses, 0u) << name << " is never read";
  }

  // The steps, in order: the wait (longer than the service's drain), the tries, the log, the
  // start with the old arguments; then the subroutines of one try.
  const char* steps[] = {
      "setlocal EnableDelayedExpansion\r\n",
      "setlocal\r\nset \"TEMP=!MORVANE_UPDATE_FOLDER!\"\r\nset \"TMP=!MORVANE_UPDATE_FOLDER!\"\r\n",
      "tasklist /FI \"PID eq %MORVANE_UPDATE_PID%\"",
      "wmic process get ProcessId",
      "if !waited! geq 90 goto copy\r\n",
      "ping -n 2 127.0.0.1 >nul\r\n",
      ":copy\r\n",
      "set \"stage=!MORVANE_UPDATE_TARGET!\\morvane-update-new\"\r\n",
      "set \"backup=!MORVANE_UPDATE_TARGET!\\morvane-update-old\"\r\n",
      // The backup of an update that was cut off is put back before the first try.
      "if exist \"!backup!\\*\" call :restore \"\"\r\n",
      "call :attempt\r\nif not errorlevel 1 goto copied\r\nif defined stranded goto failed\r\n",
      ">>\"!MORVANE_UPDATE_TARGET!\\update.log\" echo %date% %time% update: !outcome!\r\n",
      "if defined reason >>\"!MORVANE_UPDATE_TARGET!\\update.log\" echo %date% %time% update: "
      "!reason!\r\n",
      "endlocal\r\nrmdir /s /q \"!MORVANE_UPDATE_FOLDER!\" >nul 2>nul\r\n",
      "start \"\" \"!MORVANE_UPDATE_START!\" !MORVANE_UPDATE_ARGUMENTS!\r\n",
      "del \"!MORVANE_UPDATE_SCRIPT!\" >nul 2>nul & exit\r\n",
      // Staged beside the plugin first: nothing of the old version is touched if that fails.
      ":attempt\r\ncall :clear\r\nxcopy /E /I /Y /H /Q \"!MORVANE_UPDATE_PACKAGE!\" \"!stage!\" "
      ">nul 2>nul\r\n",
      "set failed=\r\ncall :place \"\"\r\nif not defined failed (move \"!backup!\" "
      "\"!MORVANE_UPDATE_TARGET!\\morvane-update-done\" >nul 2>nul & call :clear & exit /b 0)\r\n",
      "call :unplace \"\"\r\nset unrestored=\r\ncall :restore \"\"\r\n",
      // A read-only old file loses the attribute before it is moved aside; whether a move
      // worked is read from the files.
      "attrib -r \"!MORVANE_UPDATE_TARGET!\\!entry!\" >nul 2>nul\r\n"
      "if exist \"!MORVANE_UPDATE_TARGET!\\!entry!\" move /y \"!MORVANE_UPDATE_TARGET!\\!entry!\" "
      "\"!backup!\\!entry!\" >nul 2>nul\r\n"
      "if exist \"!MORVANE_UPDATE_TARGET!\\!entry!\" (set failed=1 & exit /b 1)\r\n"
      "move /y \"!stage!\\!entry!\" \"!MORVANE_UPDATE_TARGET!\\!entry!\" >nul 2>nul\r\n"
      "if exist \"!stage!\\!entry!\" (set failed=1 & exit /b 1)\r\n",
  };
  size_t from = 0;
  for (const char* step : steps) {
    const size_t at = script.find(step, from);
    EXPECT_NE(at, std::string::npos) << step;
    if (at != std::string::npos) from = at;
  }
  EXPECT_EQ(script.find("timeout"), std::string::npos);  // refuses redirected input
}

TEST(RestartScriptTest, WindowsEnvironmentCarriesEveryPathExactly) {
  const RestartHandOver handOver = awkwardHandOver();
  const std::vector<platform::EnvironmentVariable> expected = {
      {"MORVANE_UPDATE_PID", "4242"},
      {"MORVANE_UPDATE_PACKAGE", handOver.PackageFolder},
      {"MORVANE_UPDATE_TARGET", handOver.ProgramFolder},
      {"MORVANE_UPDATE_START", handOver.StartScript},
      {"MORVANE_UPDATE_ARGUMENTS", "\"9000\""},
      {"MORVANE_UPDATE_FOLDER", handOver.UpdateFolder},
      {"MORVANE_UPDATE_SCRIPT", handOver.Script},
  };
  const std::vector<platform::EnvironmentVariable> environment =
      windowsRestartEnvironment(handOver);
  ASSERT_EQ(environment.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(environment[i].Name, expected[i].Name);
    EXPECT_EQ(environment[i].Value, expected[i].Value);
  }
}

TEST(RestartScriptTest, WindowsArgumentsStayOneWordEachAndKeepThePort) {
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

// What the POSIX script's text must hold; what it does is tested by running it
// (tests/update/restart_posix_test.cpp, tests/e2e/test_update.py).
TEST(RestartScriptTest, PosixScriptQuotesEveryPathAndArgument) {
  const RestartHandOver handOver{"/tmp/u/extract/MorvaneLocalPlugin-Linux",
                                 "/home/li/it's here",
                                 "/home/li/it's here/start-linux.sh",
                                 {"9000", "$(id)'"},
                                 "/tmp/u",
                                 "/tmp/u/morvane-plugin-update.sh",
                                 4242};
  const std::string script = posixRestartScript(handOver);
  const char* lines[] = {
      "package='/tmp/u/extract/MorvaneLocalPlugin-Linux'\n",
      "target='/home/li/it'\\''s here'\n",
      "update='/tmp/u'\n",
      "stage=\"$target/morvane-update-new\"\n",
      "backup=\"$target/morvane-update-old\"\n",
      "while [ \"$waited\" -lt 90 ] && alive \"$1\"; do\n",
      "sh '/home/li/it'\\''s here/start-linux.sh' '9000' '$(id)'\\''' </dev/null >/dev/null 2>&1 "
      "&\n",
  };
  for (const char* line : lines) EXPECT_NE(script.find(line), std::string::npos) << line;
  EXPECT_EQ(shellQuote("$(rm -rf ~)'`"), "'$(rm -rf ~)'\\''`'");
}

// Each system's names and choices, checked here whatever system the tests run on.
TEST(RestartScriptTest, EverySystemHasItsRowAndThisBinaryUsesItsOwn) {
  const UpdateSystem expected[] = {
      {"linux", "morvane-local-plugin-linux.zip", "MorvaneLocalPlugin-Linux", "start-linux.sh",
       "morvane-plugin-update.sh", RestartScriptFolder::updateFolder, RestartScriptForm::posixShell,
       "Linux 插件正在后台更新并重启。"},
      {"windows", "morvane-local-plugin-windows.zip", "MorvaneLocalPlugin-Windows",
       "start-windows.bat", "morvane-plugin-update.bat", RestartScriptFolder::temporaryFolder,
       RestartScriptForm::windowsBatch, "Windows 插件正在后台更新并重启。"},
  };
  ASSERT_EQ(updateSystems.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const UpdateSystem& row = updateSystems[i];
    const UpdateSystem& want = expected[i];
    EXPECT_STREQ(row.OperatingSystem, want.OperatingSystem);
    EXPECT_STREQ(row.PackageFileName, want.PackageFileName) << want.OperatingSystem;
    EXPECT_STREQ(row.PackageFolderName, want.PackageFolderName) << want.OperatingSystem;
    EXPECT_STREQ(row.StartScriptName, want.StartScriptName) << want.OperatingSystem;
    EXPECT_STREQ(row.RestartScriptName, want.RestartScriptName) << want.OperatingSystem;
    EXPECT_EQ(row.ScriptFolder, want.ScriptFolder) << want.OperatingSystem;
    EXPECT_EQ(row.ScriptForm, want.ScriptForm) << want.OperatingSystem;
    EXPECT_STREQ(row.HandOverMessage, want.HandOverMessage) << want.OperatingSystem;
  }

  EXPECT_EQ(std::string_view(thisUpdateSystem().OperatingSystem), platform::buildOperatingSystem);
}

TEST(RestartScriptTest, EachFormHasItsTextAndItsLaunch) {
  const RestartHandOver handOver = awkwardHandOver();
  const UpdateSystem& linuxRow = updateSystems[0];
  const UpdateSystem& windowsRow = updateSystems[1];
  EXPECT_EQ(restartScriptText(linuxRow, handOver), posixRestartScript(handOver));
  EXPECT_EQ(restartScriptText(windowsRow, handOver), windowsRestartScript());

  const RestartLaunch shell = restartLaunch(linuxRow, handOver, "/bin/sh");
  EXPECT_EQ(shell.Command, (std::vector<std::string>{"/bin/sh", handOver.Script, "4242"}));
  EXPECT_TRUE(shell.Environment.empty());  // the shell script holds everything in its text

  const RestartLaunch batch = restartLaunch(windowsRow, handOver, "C:\\Windows\\System32\\cmd.exe");
  EXPECT_EQ(batch.Command, (std::vector<std::string>{"C:\\Windows\\System32\\cmd.exe", "/C",
                                                     "start", "", handOver.Script}));
  const std::vector<platform::EnvironmentVariable> expected = windowsRestartEnvironment(handOver);
  ASSERT_EQ(batch.Environment.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(batch.Environment[i].Name, expected[i].Name);
    EXPECT_EQ(batch.Environment[i].Value, expected[i].Value);
  }
}

}  // namespace
}  // namespace update
