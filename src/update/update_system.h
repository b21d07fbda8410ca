// What the update does differently on each system: the names of the package, its folder and the
// start script, how the start script is started, and the message that tells the page the
// hand-over has begun. Data only, one row per system, so that the tests on any system check
// every system's names; the hand-over itself is hand_over.h.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace update {

// The file in the program's folder that gets the lines of each update.
inline constexpr const char* updateLogName = "update.log";

// How a system's start script is started.
enum class StartScriptForm {
  posixShell,  // <shell> <start script> <arguments...>
  windowsCmd,  // <cmd> /D /C .\<start script's name> <arguments, as windowsStartArguments>,
               // in the program's folder: the name alone, so that no character of the folder's
               // path is read by cmd
};

// Which program runs the hand-over (restart.h). Never a file that the update replaces while it
// runs there.
enum class HandOverProgram {
  // The running program's own file: on POSIX a file replaced by a rename lives on, unchanged,
  // for the processes that run it (and a temporary folder may not allow programs to run).
  itsOwnFile,
  // A copy in the update's temporary folder: Windows replaces no file that a process runs.
  aCopy,
};

// What the update does on one system.
struct UpdateSystem {
  const char* OperatingSystem;    // as platform::buildOperatingSystem names it
  const char* PackageFileName;    // the package's file name on the update server
  const char* PackageFolderName;  // the folder at the top of the package with the program files
  const char* StartScriptName;    // in the program's folder: what starts the plugin
  const char* ProgramName;        // in the program's folder: the plugin's program
  StartScriptForm StartForm;
  HandOverProgram HandOver;
  bool WindowsNamesOnly;        // the package may hold only names Windows can give a file
  const char* HandOverMessage;  // the answer's message once the hand-over runs
};

// Every system the service is built for: Linux, then Windows.
extern const std::span<const UpdateSystem> updateSystems;

// The row of the system this binary was built for (platform::buildOperatingSystem).
const UpdateSystem& thisUpdateSystem();

// How the start script in `programFolder` is started with `arguments` on `system`, the command
// interpreter being `interpreter` (platform::commandInterpreter): the command, the folder it
// starts in (empty: the hand-over's own working folder, which is the service's) and, for cmd,
// the rest of its command line as cmd reads it (platform::startProgramGroup).
struct StartCommand {
  std::vector<std::string> Command;
  std::string WorkingFolder;
  std::string CommandLineTail;
};
StartCommand startCommand(const UpdateSystem& system, const std::string& programFolder,
                          const std::vector<std::string>& arguments,
                          const std::string& interpreter);

// The arguments as the text that follows the start script on cmd's command line: each one in
// double quotes (so "&", "|", "<", ">", "^", "(", ")" and spaces stay part of it), separated by
// spaces. The characters that cmd changes even inside quotes on the way to the program ('"',
// '%', and control characters such as a line feed) become spaces: a port argument is read
// trimmed, so the port stays the same.
std::string windowsStartArguments(const std::vector<std::string>& arguments);

}  // namespace update
