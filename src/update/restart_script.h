// The restart script that takes over after a self-update, and what the update does differently
// on each system: the names of the package, its folder and the start script, the restart script's
// name, where it is written, its form and how it is started, and the message that tells the page
// the hand-over has begun. Text and data only, one row per system, so that the tests on any
// system check every system's script and names; the hand-over itself is restart.h.
//
// Once the old service has ended (or about 90 s have passed, longer than the service's drain of
// running requests), the script puts the new files into the program's folder all or nothing,
// notes in "update.log" there how that went, removes the update's temporary folder and starts the
// start script of whichever version is then in place, with the service's own arguments.
//
// All or nothing: the package is first copied into a staging folder inside the program's folder
// (the same volume, so every later step is a rename), then each of its files is renamed into
// place, the file it replaces renamed aside into a backup folder there first. Only when every
// file is in place are the backup and the staging folder removed. When any step fails (a full
// disk while staging, a file in use or otherwise immovable), the new files already in place are
// removed and the backed-up ones renamed back, so the folder holds the old version whole; the
// whole attempt is tried again, five times in all. Files of the program's folder that the
// package does not hold (the user's own, update.log) are never touched. A backup found when the
// script begins is that of an update cut off half-way (the machine stopped): its files are put
// back first, so the old version is whole again, though new files that it had added stay.
// What the scripts do is tested by running them (tests/update/restart_posix_test.cpp,
// tests/e2e/test_update.py).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment_entries.h"

namespace update {

// What the restart script of one update needs to know. Paths are UTF-8 and absolute.
struct RestartHandOver {
  std::string PackageFolder;  // the unpacked package folder: the new files
  std::string ProgramFolder;  // the folder of the running program, where they go
  std::string StartScript;    // the start script in the program's folder, started last
  std::vector<std::string> StartArguments;  // the service's own arguments, given to it again
  std::string UpdateFolder;                 // the update's temporary folder, removed after the copy
  std::string Script;                       // the restart script itself
  unsigned long ServiceProcessId;  // the service that is ending: the copy waits for its end
};

// The file in the program's folder that gets the lines of each update.
inline constexpr const char* updateLogName = "update.log";

// The folders inside the program's folder that hold the new files before they are put in place,
// and the old ones they replace until every new one is. Both are gone after the script, unless
// putting the old files back failed: then the backup keeps what could not be put back.
inline constexpr const char* stagingFolderName = "morvane-update-new";
inline constexpr const char* backupFolderName = "morvane-update-old";
// The backup once every new file is in place, renamed so that it is never taken for the backup
// of an update that was cut off, then removed.
inline constexpr const char* retiredFolderName = "morvane-update-done";

// The two forms of the restart script.
enum class RestartScriptForm {
  posixShell,    // posixRestartScript, started as "<shell> <script> <service process id>"
  windowsBatch,  // windowsRestartScript, started as "cmd /C start "" <script>" with
                 // windowsRestartEnvironment
};

// Where the restart script is written.
enum class RestartScriptFolder {
  // The update's own temporary folder, which is private to the user on POSIX, so that no other
  // user can plant a script under the fixed name there; the script goes with the folder.
  updateFolder,
  // The system's temporary folder: the script has a fixed name there and removes itself.
  temporaryFolder,
};

// What the update does on one system.
struct UpdateSystem {
  const char* OperatingSystem;    // as platform::buildOperatingSystem names it
  const char* PackageFileName;    // the package's file name on the update server
  const char* PackageFolderName;  // the folder at the top of the package with the program files
  const char* StartScriptName;    // in the program's folder: what the restart script runs last
  const char* RestartScriptName;  // the restart script's file name
  RestartScriptFolder ScriptFolder;
  RestartScriptForm ScriptForm;
  const char* HandOverMessage;  // the answer's message once the restart script runs
};

// Every system the service is built for: Linux, then Windows.
extern const std::span<const UpdateSystem> updateSystems;

// The row of the system this binary was built for (platform::buildOperatingSystem).
const UpdateSystem& thisUpdateSystem();

// The restart script's text in the system's form (windowsRestartScript, or
// posixRestartScript(handOver)).
std::string restartScriptText(const UpdateSystem& system, const RestartHandOver& handOver);

// A program to start without waiting for it, and the variables set in its environment.
struct RestartLaunch {
  std::vector<std::string> Command;
  std::vector<platform::EnvironmentVariable> Environment;
};

// How the restart script of `handOver` is started in the system's form, `interpreter` being the
// system's command interpreter by its full path (platform::commandInterpreter): Windows:
// <interpreter> /C start "" <script>, with windowsRestartEnvironment(handOver). POSIX:
// <interpreter> <script> <service process id>.
RestartLaunch restartLaunch(const UpdateSystem& system, const RestartHandOver& handOver,
                            const std::string& interpreter);

// The Windows batch script: ASCII only and the same for every update. It holds no path: cmd
// reads a batch file in the console's code page, which garbles Chinese names, and expands "%" in
// its text. The paths and the process id reach it through windowsRestartEnvironment, and any
// character a path may hold reaches the commands unchanged. It runs without a console for its
// input, and removes itself at the end. Read-only files of the old version are made writable
// before they are moved aside. It walks the package with "for", which skips hidden and system
// files: a package holds none.
std::string windowsRestartScript();

// The variables that hand `handOver` to the Windows script: MORVANE_UPDATE_PID,
// MORVANE_UPDATE_PACKAGE, MORVANE_UPDATE_TARGET (the program's folder), MORVANE_UPDATE_START,
// MORVANE_UPDATE_ARGUMENTS (windowsStartArguments of the start arguments),
// MORVANE_UPDATE_FOLDER and MORVANE_UPDATE_SCRIPT, each path exactly as given.
std::vector<platform::EnvironmentVariable> windowsRestartEnvironment(
    const RestartHandOver& handOver);

// The arguments as the text that follows the start script on cmd's command line: each one in
// double quotes (so "&", "|", "<", ">", "^", "(", ")" and spaces stay part of it), separated by
// spaces. The characters that cmd changes even inside quotes on the way to the program ('"',
// '%', and control characters such as a line feed) become spaces: a port argument is read
// trimmed, so the port stays the same.
std::string windowsStartArguments(const std::vector<std::string>& arguments);

// The POSIX shell script for `handOver`, which it expects to be run as
// "sh <script> <service process id>". Every path and argument is single-quoted (see
// shellQuote), so none can change what the script runs. A process that has ended but not yet
// been collected by its parent (a zombie) counts as ended. The start script runs in the
// background with its standard streams on /dev/null. The script lies in the update's folder and
// goes with it.
std::string posixRestartScript(const RestartHandOver& handOver);

// The text in single quotes for the POSIX shell, each ' written as '\''.
std::string shellQuote(std::string_view text);

}  // namespace update
