/*
 * Checks the scripts that finish an update after the old plugin has ended. The Windows script is a
 * fixed text that reads its paths from the variables of windowsRestartEnvironment, so the two must
 * agree on every name. The POSIX script carries its paths in its own text, quoted by shellQuote,
 * and takes the process id as its first argument.
 */
#include "platform/restart_script_text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace platform {
namespace {

// Paths with everything that cmd or a code page could misread: Chinese names, spaces, "&", "^",
// "(", ")", "%" (cmd expands it in a batch file's text) and "!" (delayed expansion).
RestartHandOver awkwardHandOver() {
  const std::string temporary = "C:\\Users\\张三\\AppData\\Local\\Temp\\morvane-plugin-update-42";
  const std::string work = "D:\\插件 & (新) 100%!^x";
  // The order is package folder, working folder, start script, update folder, script, process id.
  // The script lies beside the update folder, not in it, because it removes that folder while it
  // still has lines to run.
  return {temporary + "\\extract\\MorvaneLocalPlugin-Windows", work,
          work + "\\start-windows.bat", temporary,
          "C:\\Users\\张三\\AppData\\Local\\Temp\\morvane-plugin-update.bat", 4242};
}

TEST(RestartScriptTextTest, WindowsScriptIsAsciiWithoutPathsAndReadsItsVariablesQuoted) {
  const std::string script = windowsRestartScript();
  // cmd reads a batch file in a code page, so any byte outside ASCII could change its meaning from
  // one system to another.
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
  // leaves alone whatever the value holds. The process id, digits only, may use %NAME%.
  for (const EnvironmentVariable& variable : windowsRestartEnvironment(awkwardHandOver())) {
    const std::string& name = variable.Name;
    size_t uses = 0;
    // A plain text search is enough because no variable name is the beginning of another; a new
    // name must keep to that.
    for (size_t at = script.find(name); at != std::string::npos; at = script.find(name, at + 1)) {
      const size_t lineStart = script.rfind('\n', at) + 1;  // 0 on the first line
      const std::string_view line(script.data() + lineStart, script.find('\r', at) - lineStart);
      // Names in remarks are not executed, so they count neither as a use nor as a wrong form.
      if (line.rfind("rem ", 0) == 0) continue;
      ++uses;
      // The name with one character on either side, to see which marks enclose it.
      const std::string_view around(script.data() + at - 1, name.size() + 2);
      if (name == "MORVANE_UPDATE_PID") {
        EXPECT_EQ(around, "%" + name + "%") << line;
        continue;
      }
      EXPECT_EQ(around, "!" + name + "!") << line;
      // An odd number of quotes before the name means that one is open. In the xcopy line there is
      // 1 before the package variable and 3 before the target.
      const auto quotesBefore = std::count(script.begin() + lineStart, script.begin() + at, '"');
      EXPECT_EQ(quotesBefore % 2, 1) << line;
    }
    EXPECT_GT(uses, 0u) << name << " is never read";
  }

  // The steps, in order.
  const char* steps[] = {
      "setlocal EnableDelayedExpansion\r\n",
      "setlocal\r\nset \"TEMP=!MORVANE_UPDATE_FOLDER!\"\r\nset \"TMP=!MORVANE_UPDATE_FOLDER!\"\r\n",
      "tasklist /FI \"PID eq %MORVANE_UPDATE_PID%\"",
      "wmic process get ProcessId",
      "ping -n 2 127.0.0.1 >nul\r\n",
      ":copy\r\nendlocal\r\n",
      "xcopy /E /Y /I \"!MORVANE_UPDATE_PACKAGE!\" \"!MORVANE_UPDATE_TARGET!\" >nul 2>nul\r\n",
      ">>\"!MORVANE_UPDATE_TARGET!\\update.log\" echo %date% %time% update: !outcome!\r\n",
      "rmdir /s /q \"!MORVANE_UPDATE_FOLDER!\" >nul 2>nul\r\n",
      "start \"\" \"!MORVANE_UPDATE_START!\"\r\n",
      "del \"!MORVANE_UPDATE_SCRIPT!\" >nul 2>nul & exit\r\n",
  };
  // Each search starts where the last step was found, which enforces the order; a missing step
  // leaves the position alone, so later ones are still checked. The order matters: endlocal
  // restores TEMP and TMP before their folder is removed and the plugin started, and the script's
  // deletion shares a line with exit because cmd could read no further line.
  size_t from = 0;
  for (const char* step : steps) {
    const size_t at = script.find(step, from);
    EXPECT_NE(at, std::string::npos) << step;
    if (at != std::string::npos) from = at;
  }
  EXPECT_EQ(script.find("timeout"), std::string::npos);  // refuses redirected input
}

TEST(RestartScriptTextTest, WindowsEnvironmentCarriesEveryPathExactly) {
  const RestartHandOver handOver = awkwardHandOver();
  const std::vector<EnvironmentVariable> expected = {
      {"MORVANE_UPDATE_PID", "4242"},
      {"MORVANE_UPDATE_PACKAGE", handOver.PackageFolder},
      {"MORVANE_UPDATE_TARGET", handOver.WorkingFolder},
      {"MORVANE_UPDATE_START", handOver.StartScript},
      {"MORVANE_UPDATE_FOLDER", handOver.UpdateFolder},
      {"MORVANE_UPDATE_SCRIPT", handOver.Script},
  };
  // Values are compared unescaped: quotes, "%" and "!" need no treatment here because the script
  // text never contains them.
  const std::vector<EnvironmentVariable> environment = windowsRestartEnvironment(handOver);
  ASSERT_EQ(environment.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(environment[i].Name, expected[i].Name);
    EXPECT_EQ(environment[i].Value, expected[i].Value);
  }
}

TEST(RestartScriptTextTest, PosixScriptQuotesEveryPath) {
  const RestartHandOver handOver{"/tmp/u/extract/MorvaneLocalPlugin-Linux", "/home/li/it's here",
                                 "/home/li/it's here/start-linux.sh", "/tmp/u",
                                 "/tmp/u/morvane-plugin-update.sh", 4242};
  // The process id 4242 appears nowhere in the text. "/." after the package folder copies its
  // contents rather than the folder itself. Five tries have four pauses of 2 seconds between them,
  // and the plugin is started even if all fail.
  EXPECT_EQ(posixRestartScript(handOver),
            "#!/bin/sh\n"
            "# Morvane local plugin: finishes an update once the old plugin ($1, its process id) has ended.\n"
            "waited=0\n"
            "while [ \"$waited\" -lt 30 ] && kill -0 \"$1\" 2>/dev/null; do\n"
            "  sleep 1\n"
            "  waited=$((waited + 1))\n"
            "done\n"
            "outcome='copying the new files failed 5 times, starting the plugin anyway'\n"
            "tries=1\n"
            "while :; do\n"
            "  if cp -R '/tmp/u/extract/MorvaneLocalPlugin-Linux/.' '/home/li/it'\\''s here' >/dev/null 2>&1; then\n"
            "    outcome=\"new files copied (try $tries)\"\n"
            "    break\n"
            "  fi\n"
            "  if [ \"$tries\" -ge 5 ]; then break; fi\n"
            "  sleep 2\n"
            "  tries=$((tries + 1))\n"
            "done\n"
            "echo \"$(date '+%Y/%m/%d %H:%M:%S') update: $outcome\" >>'/home/li/it'\\''s here/update.log'\n"
            "rm -rf '/tmp/u'\n"
            "sh '/home/li/it'\\''s here/start-linux.sh' </dev/null >/dev/null 2>&1 &\n");
  // A single quote closes the string, adds an escaped quote and opens it again; "$(" and the
  // backtick stay literal inside single quotes.
  EXPECT_EQ(shellQuote("$(rm -rf ~)'`"), "'$(rm -rf ~)'\\''`'");
}

}  // namespace
}  // namespace platform
