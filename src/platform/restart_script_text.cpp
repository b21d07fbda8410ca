#include "platform/restart_script_text.h"

#include <initializer_list>

namespace platform {

namespace {

// How long the script waits for the old service, and how often it tries the copy.
constexpr const char* waitSeconds = "30";
constexpr const char* copyAttempts = "5";

// The line appended to update.log, after the time. A copy that succeeds says at which try: a
// later one means that some file was still in use.
constexpr const char* copiedOutcome = "new files copied (try ";
const std::string failedOutcome =
    std::string("copying the new files failed ") + copyAttempts + " times, starting the plugin anyway";

std::string crlfLines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace

std::string windowsRestartScript() {
  // CR LF: cmd can miss a label in a batch file whose lines end in a bare LF. The variables are
  // read quoted under delayed expansion ("!NAME!"), the one form that leaves spaces, "&", "^",
  // "(", ")", "%" and "!" in a value as they are. The wait polls the process list with tasklist
  // (or wmic, where tasklist shows nothing) and pauses with ping: all three work when the
  // script's input is not a console, where "timeout" does not.
  return crlfLines({
      "@echo off",
      "rem Morvane local plugin: finishes an update once the old plugin has ended.",
      "rem Every path comes from this process's environment, never from this text:",
      "rem   MORVANE_UPDATE_PID        the old plugin's process, waited for",
      "rem   MORVANE_UPDATE_PACKAGE    the new files",
      "rem   MORVANE_UPDATE_TARGET     the plugin folder they are copied into",
      "rem   MORVANE_UPDATE_START      the start script, started in every case",
      "rem   MORVANE_UPDATE_FOLDER     the update's temporary folder, removed",
      "rem   MORVANE_UPDATE_SCRIPT     this script, removed last",
      "setlocal EnableDelayedExpansion",
      // While it waits, the temporary folder is the update's own, removed at the end: Wine's cmd
      // leaves the output of every "for /f" command behind in a file there. endlocal gives the
      // start script the user's own temporary folder back.
      "setlocal",
      "set \"TEMP=!MORVANE_UPDATE_FOLDER!\"",
      "set \"TMP=!MORVANE_UPDATE_FOLDER!\"",
      "set /a waited=0",
      ":wait",
      "set alive=",
      "for /f \"tokens=2\" %%p in ('tasklist /FI \"PID eq %MORVANE_UPDATE_PID%\" /NH 2^>nul') "
      "do if \"%%p\"==\"%MORVANE_UPDATE_PID%\" set alive=1",
      "if not defined alive for /f \"skip=1\" %%p in ('wmic process get ProcessId 2^>nul ^<nul') "
      "do if \"%%p\"==\"%MORVANE_UPDATE_PID%\" set alive=1",
      "if not defined alive goto copy",
      std::string("if !waited! geq ") + waitSeconds + " goto copy",
      "ping -n 2 127.0.0.1 >nul",
      "set /a waited+=1",
      "goto wait",
      ":copy",
      "endlocal",
      "set /a tries=1",
      ":retry",
      "xcopy /E /Y /I \"!MORVANE_UPDATE_PACKAGE!\" \"!MORVANE_UPDATE_TARGET!\" >nul 2>nul",
      "if not errorlevel 1 goto copied",
      std::string("if !tries! geq ") + copyAttempts + " goto failed",
      "ping -n 3 127.0.0.1 >nul",
      "set /a tries+=1",
      "goto retry",
      ":copied",
      std::string("set outcome=") + copiedOutcome + "!tries!)",
      "goto finish",
      ":failed",
      std::string("set outcome=") + failedOutcome,
      ":finish",
      std::string(">>\"!MORVANE_UPDATE_TARGET!\\") + updateLogName +
          "\" echo %date% %time% update: !outcome!",
      "rmdir /s /q \"!MORVANE_UPDATE_FOLDER!\" >nul 2>nul",
      "cd /d \"!MORVANE_UPDATE_TARGET!\"",
      "start \"\" \"!MORVANE_UPDATE_START!\"",
      // One line, so that cmd has ended before it would look for the next line of a file that
      // is gone.
      "del \"!MORVANE_UPDATE_SCRIPT!\" >nul 2>nul & exit",
  });
}

std::vector<EnvironmentVariable> windowsRestartEnvironment(const RestartHandOver& handOver) {
  return {
      {"MORVANE_UPDATE_PID", std::to_string(handOver.ServiceProcessId)},
      {"MORVANE_UPDATE_PACKAGE", handOver.PackageFolder},
      {"MORVANE_UPDATE_TARGET", handOver.WorkingFolder},
      {"MORVANE_UPDATE_START", handOver.StartScript},
      {"MORVANE_UPDATE_FOLDER", handOver.UpdateFolder},
      {"MORVANE_UPDATE_SCRIPT", handOver.Script},
  };
}

std::string shellQuote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

std::string posixRestartScript(const RestartHandOver& handOver) {
  // "<folder>/." makes cp copy the folder's contents, dot files included, into the working
  // directory instead of creating the package folder inside it.
  const std::string package = shellQuote(handOver.PackageFolder + "/.");
  const std::string target = shellQuote(handOver.WorkingFolder);
  const std::string log = shellQuote(handOver.WorkingFolder + "/" + updateLogName);
  std::string text = "#!/bin/sh\n";
  text += "# Morvane local plugin: finishes an update once the old plugin ($1, its process id) has ended.\n";
  text += "waited=0\n";
  text += std::string("while [ \"$waited\" -lt ") + waitSeconds +
          " ] && kill -0 \"$1\" 2>/dev/null; do\n";
  text += "  sleep 1\n";
  text += "  waited=$((waited + 1))\n";
  text += "done\n";
  text += std::string("outcome='") + failedOutcome + "'\n";
  text += "tries=1\n";
  text += "while :; do\n";
  text += "  if cp -R " + package + " " + target + " >/dev/null 2>&1; then\n";
  text += std::string("    outcome=\"") + copiedOutcome + "$tries)\"\n";
  text += "    break\n";
  text += "  fi\n";
  text += std::string("  if [ \"$tries\" -ge ") + copyAttempts + " ]; then break; fi\n";
  text += "  sleep 2\n";
  text += "  tries=$((tries + 1))\n";
  text += "done\n";
  text += "echo \"$(date '+%Y/%m/%d %H:%M:%S') update: $outcome\" >>" + log + "\n";
  text += "rm -rf " + shellQuote(handOver.UpdateFolder) + "\n";
  text += "sh " + shellQuote(handOver.StartScript) + " </dev/null >/dev/null 2>&1 &\n";
  return text;
}

}  // namespace platform
