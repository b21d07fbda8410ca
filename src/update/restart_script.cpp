#include "update/restart_script.h"

#include <initializer_list>

#include "platform/process.h"

namespace update {

namespace {

// How long the script waits for the old service (longer than the service's drain of running
// requests), and how often it tries to put the new version in place.
constexpr const char* waitSeconds = "90";
constexpr const char* copyAttempts = "5";

// The lines appended to update.log, after the time. A copy that succeeds says at which try: a
// later one means that some file was still in use. A failure is followed by a line that says
// which version stays and why.
constexpr const char* copiedOutcome = "new files copied (try ";
const std::string failedOutcome = std::string("copying the new files failed ") + copyAttempts +
                                  " times, starting the plugin anyway";
constexpr const char* keptOutcome = "the old version stays in place: ";
constexpr const char* recoveredOutcome =
    "the old files of an update that was cut off were put back";
constexpr const char* strandedOutcome =
    "the old version could not be put back whole; its files are in ";

// The lines, each followed by `end`.
std::string linesEndedBy(std::string_view end, std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += end;
  }
  return text;
}

}  // namespace

std::string windowsRestartScript() {
  // CR LF: cmd can miss a label in a batch file whose lines end in a bare LF. The variables are
  // read quoted under delayed expansion ("!NAME!"), the one form that leaves spaces, "&", "^",
  // "(", ")", "%" and "!" in a value as they are. The wait polls the process list with tasklist
  // (or wmic, where tasklist shows nothing) and pauses with ping: all three work when the
  // script's input is not a console, where "timeout" does not. The package's own names are the
  // only ones that pass through a "for" variable; the paths around them stay in variables.
  // The two bounded loops (the wait for the old process, the tries) and the three walks
  // (:place, :unplace, :restore) look alike but differ in every step; they stay written out as
  // cmd reads them rather than made by one helper, so that the script can be read here.
  const std::string log = std::string(">>\"!MORVANE_UPDATE_TARGET!\\") + updateLogName +
                          "\" echo %date% %time% update: ";
  // The script's lines stand here one to a line, as the script reads: the formatter leaves them.
  // clang-format off
  return linesEndedBy("\r\n", {
      "@echo off",
      "rem Morvane local plugin: finishes an update once the old plugin has ended.",
      "rem Every path comes from this process's environment, never from this text:",
      "rem   MORVANE_UPDATE_PID        the old plugin's process, waited for",
      "rem   MORVANE_UPDATE_PACKAGE    the new files",
      "rem   MORVANE_UPDATE_TARGET     the plugin folder they are put into, all or nothing",
      "rem   MORVANE_UPDATE_START      the start script, started in every case",
      "rem   MORVANE_UPDATE_ARGUMENTS  the old plugin's arguments, quoted, given to it again",
      "rem   MORVANE_UPDATE_FOLDER     the update's temporary folder, removed",
      "rem   MORVANE_UPDATE_SCRIPT     this script, removed last",
      "setlocal EnableDelayedExpansion",
      // Until the log is written, the temporary folder is the update's own, removed at the end:
      // Wine's cmd leaves the output of every "for /f" command behind in a file there. endlocal
      // gives the start script the user's own temporary folder back.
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
      std::string("set \"stage=!MORVANE_UPDATE_TARGET!\\") + stagingFolderName + "\"",
      std::string("set \"backup=!MORVANE_UPDATE_TARGET!\\") + backupFolderName + "\"",
      "set stranded=",
      // A backup left behind means that an update was cut off (the machine stopped) while it
      // put files in place or back: the old files go back before anything else.
      "set recovered=",
      "set unrestored=",
      "if exist \"!backup!\\*\" call :restore \"\"",
      std::string("if defined unrestored (set \"reason=") + strandedOutcome +
          backupFolderName + "\" & set stranded=1 & goto failed)",
      "if exist \"!backup!\\*\" (set recovered=1 & rmdir /s /q \"!backup!\" >nul 2>nul)",
      "set /a tries=1",
      ":retry",
      "call :attempt",
      "if not errorlevel 1 goto copied",
      // Old files that could not be put back stay in the backup: no further try may clear it.
      "if defined stranded goto failed",
      std::string("if !tries! geq ") + copyAttempts + " goto failed",
      "ping -n 3 127.0.0.1 >nul",
      "set /a tries+=1",
      "goto retry",
      ":copied",
      std::string("set outcome=") + copiedOutcome + "!tries!)",
      "set reason=",
      "goto finish",
      ":failed",
      std::string("set outcome=") + failedOutcome,
      ":finish",
      std::string("if defined recovered ") + log + recoveredOutcome,
      log + "!outcome!",
      std::string("if defined reason ") + log + "!reason!",
      "endlocal",
      "rmdir /s /q \"!MORVANE_UPDATE_FOLDER!\" >nul 2>nul",
      "cd /d \"!MORVANE_UPDATE_TARGET!\"",
      "start \"\" \"!MORVANE_UPDATE_START!\" !MORVANE_UPDATE_ARGUMENTS!",
      // One line, so that cmd has ended before it would look for the next line of a file that
      // is gone.
      "del \"!MORVANE_UPDATE_SCRIPT!\" >nul 2>nul & exit",
      "",
      "rem One try: stage the package beside the plugin, then put it in place or put the old back.",
      ":attempt",
      "call :clear",
      "xcopy /E /I /Y /H /Q \"!MORVANE_UPDATE_PACKAGE!\" \"!stage!\" >nul 2>nul",
      std::string("if errorlevel 1 (set \"reason=") + keptOutcome +
          "the new files could not be copied beside it (is the disk full?)\" & call :clear & exit /b 1)",
      "mkdir \"!backup!\" >nul 2>nul",
      std::string("if not exist \"!backup!\\*\" (set \"reason=") + keptOutcome +
          "the folder for the replaced files could not be made\" & call :clear & exit /b 1)",
      "set failed=",
      "call :place \"\"",
      // Renamed first: a backup found by a later update always means an unfinished one.
      std::string("if not defined failed (move \"!backup!\" \"!MORVANE_UPDATE_TARGET!\\") + retiredFolderName +
          "\" >nul 2>nul & call :clear & exit /b 0)",
      std::string("set \"reason=") + keptOutcome + "a file could not be replaced (is it in use?)\"",
      "call :unplace \"\"",
      "set unrestored=",
      "call :restore \"\"",
      std::string("if defined unrestored (set \"reason=") + strandedOutcome + backupFolderName + "\" & set stranded=1 & exit /b 1)",
      "call :clear",
      "exit /b 1",
      "",
      ":clear",
      "if exist \"!stage!\\*\" rmdir /s /q \"!stage!\" >nul 2>nul",
      std::string("set \"retired=!MORVANE_UPDATE_TARGET!\\") + retiredFolderName + "\"",
      "if exist \"!retired!\\*\" attrib -r -h -s \"!retired!\\*\" /s /d >nul 2>nul",
      "if exist \"!retired!\\*\" rmdir /s /q \"!retired!\" >nul 2>nul",
      "if exist \"!backup!\\*\" attrib -r -h -s \"!backup!\\*\" /s /d >nul 2>nul",
      "if exist \"!backup!\\*\" rmdir /s /q \"!backup!\" >nul 2>nul",
      "exit /b 0",
      "",
      // The walks list a folder's names with "dir" from inside it: Wine's "for" finds nothing
      // for a quoted pattern, and a list taken whole stays right while entries move away.
      // Whether a move worked is read from the files themselves: Wine's "move" reports failure
      // either way, and its errorlevel stays 0. A folder is told from a file by "<path>\*",
      // since Wine's "if exist <file>\" holds for a file too.
      "rem %1: a folder below the stage, \"\" or ending in \"\\\". Moves its files into place;",
      "rem sets failed when one cannot be.",
      ":place",
      "setlocal",
      "set \"rel=%~1\"",
      "if not exist \"!stage!\\!rel!*\" (endlocal & set failed=1 & exit /b 1)",
      "pushd \"!stage!\\!rel!\"",
      "for /f \"delims=\" %%e in ('dir /b /a-d 2^>nul') do call :placeone \"%%e\"",
      "for /f \"delims=\" %%e in ('dir /b /ad 2^>nul') do call :placeone \"%%e\"",
      "popd",
      "if defined failed (endlocal & set failed=1 & exit /b 1)",
      "endlocal & exit /b 0",
      ":placeone",
      "if defined failed exit /b 1",
      "set \"entry=!rel!%~1\"",
      "if exist \"!stage!\\!entry!\\*\" if exist \"!MORVANE_UPDATE_TARGET!\\!entry!\\*\" "
      "(mkdir \"!backup!\\!entry!\" >nul 2>nul & call :place \"!entry!\\\" & exit /b)",
      "if exist \"!MORVANE_UPDATE_TARGET!\\!entry!\" attrib -r \"!MORVANE_UPDATE_TARGET!\\!entry!\" >nul 2>nul",
      "if exist \"!MORVANE_UPDATE_TARGET!\\!entry!\" move /y \"!MORVANE_UPDATE_TARGET!\\!entry!\" "
      "\"!backup!\\!entry!\" >nul 2>nul",
      "if exist \"!MORVANE_UPDATE_TARGET!\\!entry!\" (set failed=1 & exit /b 1)",
      "move /y \"!stage!\\!entry!\" \"!MORVANE_UPDATE_TARGET!\\!entry!\" >nul 2>nul",
      "if exist \"!stage!\\!entry!\" (set failed=1 & exit /b 1)",
      "exit /b 0",
      "",
      "rem %1 as for :place. Removes the new files already put in place: those no longer staged.",
      ":unplace",
      "setlocal",
      "set \"rel=%~1\"",
      "if not exist \"!MORVANE_UPDATE_PACKAGE!\\!rel!*\" (endlocal & exit /b 0)",
      "pushd \"!MORVANE_UPDATE_PACKAGE!\\!rel!\"",
      "for /f \"delims=\" %%e in ('dir /b /a 2^>nul') do call :unplaceone \"%%e\"",
      "popd",
      "endlocal & exit /b 0",
      ":unplaceone",
      "set \"entry=!rel!%~1\"",
      "if exist \"!stage!\\!entry!\\*\" (call :unplace \"!entry!\\\" & exit /b 0)",
      "if exist \"!stage!\\!entry!\" exit /b 0",
      "if exist \"!MORVANE_UPDATE_TARGET!\\!entry!\\*\" (rmdir /s /q \"!MORVANE_UPDATE_TARGET!\\!entry!\" "
      ">nul 2>nul) else del /f /q \"!MORVANE_UPDATE_TARGET!\\!entry!\" >nul 2>nul",
      "exit /b 0",
      "",
      "rem %1 as for :place. Moves the replaced files back from the backup; sets unrestored when",
      "rem one cannot be.",
      ":restore",
      "setlocal",
      "set \"rel=%~1\"",
      "if not exist \"!backup!\\!rel!*\" (endlocal & set unrestored=1 & exit /b 1)",
      "pushd \"!backup!\\!rel!\"",
      "for /f \"delims=\" %%e in ('dir /b /a 2^>nul') do call :restoreone \"%%e\"",
      "popd",
      "if defined unrestored (endlocal & set unrestored=1 & exit /b 1)",
      "endlocal & exit /b 0",
      ":restoreone",
      "set \"entry=!rel!%~1\"",
      "if exist \"!backup!\\!entry!\\*\" if exist \"!MORVANE_UPDATE_TARGET!\\!entry!\\*\" "
      "(call :restore \"!entry!\\\" & exit /b)",
      "move /y \"!backup!\\!entry!\" \"!MORVANE_UPDATE_TARGET!\\!entry!\" >nul 2>nul",
      "if exist \"!backup!\\!entry!\" (set unrestored=1 & exit /b 1)",
      "exit /b 0",
  });
  // clang-format on
}

std::vector<platform::EnvironmentVariable> windowsRestartEnvironment(
    const RestartHandOver& handOver) {
  return {
      {"MORVANE_UPDATE_PID", std::to_string(handOver.ServiceProcessId)},
      {"MORVANE_UPDATE_PACKAGE", handOver.PackageFolder},
      {"MORVANE_UPDATE_TARGET", handOver.ProgramFolder},
      {"MORVANE_UPDATE_START", handOver.StartScript},
      {"MORVANE_UPDATE_ARGUMENTS", windowsStartArguments(handOver.StartArguments)},
      {"MORVANE_UPDATE_FOLDER", handOver.UpdateFolder},
      {"MORVANE_UPDATE_SCRIPT", handOver.Script},
  };
}

std::string windowsStartArguments(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) {
    if (!text.empty()) text += ' ';
    text += '"';
    for (char c : argument) {
      const auto byte = static_cast<unsigned char>(c);
      text += (c == '"' || c == '%' || byte < 0x20 || byte == 0x7f) ? ' ' : c;
    }
    // A backslash before the closing quote would escape it for the program's parser.
    size_t backslashes = 0;
    for (auto at = text.rbegin(); at != text.rend() && *at == '\\'; ++at) ++backslashes;
    text.append(backslashes, '\\');
    text += '"';
  }
  return text;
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
  std::string start = "sh " + shellQuote(handOver.StartScript);
  for (const std::string& argument : handOver.StartArguments) {
    // Appended, not " " + ...: GCC's string warning misfires on that in a release build.
    start += ' ';
    start += shellQuote(argument);
  }
  // clang-format off
  std::string text = linesEndedBy("\n", {
      "#!/bin/sh",
      "# Morvane local plugin: finishes an update once the old plugin ($1, its process id) has ended.",
      "package=" + shellQuote(handOver.PackageFolder),
      "target=" + shellQuote(handOver.ProgramFolder),
      "update=" + shellQuote(handOver.UpdateFolder),
      std::string("stage=\"$target/") + stagingFolderName + "\"",
      std::string("backup=\"$target/") + backupFolderName + "\"",
      std::string("retired=\"$target/") + retiredFolderName + "\"",
      std::string("log=\"$target/") + updateLogName + "\"",
  });
  // clang-format on
  // The walks below visit every name in a folder, dot files included, and take nothing from
  // the names but the names: "$1" is the folder below the stage (empty, or ending in "/").
  text += R"SH(# An ended process that its parent has not collected yet still answers kill -0.
alive() {
  kill -0 "$1" 2>/dev/null || return 1
  state=
  if [ -r "/proc/$1/stat" ]; then
    read -r state <"/proc/$1/stat" || return 1
    state=${state##*) }
  else
    state=$(ps -o stat= -p "$1" 2>/dev/null)
    state=${state#"${state%%[! ]*}"}
  fi
  case $state in Z*|X*) return 1 ;; esac
  return 0
}
# Moves each staged file into place, the one it replaces into the backup first.
place() {
  for entry in "$stage/$1"* "$stage/$1".[!.]* "$stage/$1"..?*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    path=$1${entry##*/}
    if [ -d "$entry" ] && [ ! -L "$entry" ] && [ -d "$target/$path" ] && [ ! -L "$target/$path" ]; then
      mkdir "$backup/$path" || return 1
      place "$path/" || return 1
      continue
    fi
    if [ -e "$target/$path" ] || [ -L "$target/$path" ]; then
      mv -f "$target/$path" "$backup/$path" || return 1
    fi
    mv -f "$entry" "$target/$path" || return 1
  done
}
# Removes the new files already in place: those of the package that are no longer staged.
unplace() {
  for entry in "$package/$1"* "$package/$1".[!.]* "$package/$1"..?*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    path=$1${entry##*/}
    if [ -d "$stage/$path" ] && [ ! -L "$stage/$path" ]; then
      unplace "$path/"
    elif [ ! -e "$stage/$path" ] && [ ! -L "$stage/$path" ]; then
      rm -rf "$target/$path"
    fi
  done
}
# Moves the replaced files back.
restore() {
  for entry in "$backup/$1"* "$backup/$1".[!.]* "$backup/$1"..?*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    path=$1${entry##*/}
    if [ -d "$entry" ] && [ ! -L "$entry" ] && [ -d "$target/$path" ] && [ ! -L "$target/$path" ]; then
      restore "$path/" || return 1
      continue
    fi
    mv -f "$entry" "$target/$path" || return 1
  done
}
# One try; its error messages go to "$update/errors", the last of them into the log.
attempt() {
  rm -rf "$stage" "$backup" "$retired" || return 1
  if ! cp -R "$package/." "$stage"; then
    rm -rf "$stage"
    return 1
  fi
  mkdir "$backup" || return 1
  if place ""; then
    # Renamed first: a backup found by a later update always means an unfinished one.
    rm -rf "$stage"
    mv -f "$backup" "$retired" 2>/dev/null
    rm -rf "$retired" "$backup"
    return 0
  fi
  unplace ""
  if restore ""; then
    rm -rf "$stage" "$backup"
  else
    stranded=1
  fi
  return 1
}
)SH";
  // clang-format off
  text += linesEndedBy("\n", {
      "waited=0",
      std::string("while [ \"$waited\" -lt ") + waitSeconds + " ] && alive \"$1\"; do",
      "  sleep 1",
      "  waited=$((waited + 1))",
      "done",
      std::string("outcome='") + failedOutcome + "'",
      "stranded=",
      // A backup left behind means that an update was cut off (the machine stopped) while it put
      // files in place or back: the old files go back before anything else.
      "recovered=",
      "if [ -d \"$backup\" ]; then",
      "  if restore \"\" 2>\"$update/errors\"; then rm -rf \"$backup\"; recovered=1; else stranded=1; fi",
      "fi",
      "tries=1",
      "while [ -z \"$stranded\" ]; do",
      "  if attempt 2>\"$update/errors\"; then",
      std::string("    outcome=\"") + copiedOutcome + "$tries)\"",
      "    break",
      "  fi",
      std::string("  if [ -n \"$stranded\" ] || [ \"$tries\" -ge ") + copyAttempts + " ]; then break; fi",
      "  sleep 2",
      "  tries=$((tries + 1))",
      "done",
      "now=$(date '+%Y/%m/%d %H:%M:%S')",
      std::string("[ -z \"$recovered\" ] || echo \"$now update: ") + recoveredOutcome + "\" >>\"$log\"",
      "echo \"$now update: $outcome\" >>\"$log\"",
      "case $outcome in",
      "  new*) ;;",
      std::string("  *) if [ -n \"$stranded\" ]; then reason=\"") + strandedOutcome + backupFolderName +
          "\"; else reason=\"" + keptOutcome + "$(tail -n 1 \"$update/errors\")\"; fi",
      "     echo \"$now update: $reason\" >>\"$log\" ;;",
      "esac",
      "rm -rf \"$update\"",
      start + " </dev/null >/dev/null 2>&1 &",
  });
  // clang-format on
  return text;
}

namespace {

constexpr UpdateSystem systems[] = {
    {"linux", "morvane-local-plugin-linux.zip", "MorvaneLocalPlugin-Linux", "start-linux.sh",
     "morvane-plugin-update.sh", RestartScriptFolder::updateFolder, RestartScriptForm::posixShell,
     "Linux 插件正在后台更新并重启。"},
    {"windows", "morvane-local-plugin-windows.zip", "MorvaneLocalPlugin-Windows",
     "start-windows.bat", "morvane-plugin-update.bat", RestartScriptFolder::temporaryFolder,
     RestartScriptForm::windowsBatch, "Windows 插件正在后台更新并重启。"},
};

}  // namespace

const std::span<const UpdateSystem> updateSystems = systems;

const UpdateSystem& thisUpdateSystem() {
  for (const UpdateSystem& system : systems) {
    if (std::string_view(system.OperatingSystem) == platform::buildOperatingSystem) return system;
  }
  return systems[0];  // not reached: every system the service is built for has its row
}

std::string restartScriptText(const UpdateSystem& system, const RestartHandOver& handOver) {
  return system.ScriptForm == RestartScriptForm::windowsBatch ? windowsRestartScript()
                                                              : posixRestartScript(handOver);
}

RestartLaunch restartLaunch(const UpdateSystem& system, const RestartHandOver& handOver,
                            const std::string& interpreter) {
  if (system.ScriptForm == RestartScriptForm::windowsBatch) {
    return {{interpreter, "/C", "start", "", handOver.Script}, windowsRestartEnvironment(handOver)};
  }
  return {{interpreter, handOver.Script, std::to_string(handOver.ServiceProcessId)}, {}};
}

}  // namespace update
