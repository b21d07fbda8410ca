// The restart script that takes over after a self-update: once the old service has ended (or
// about 30 s have passed), it puts the new files into the working folder, notes in
// "update.log" there how that went, removes the update's temporary folder and starts the start
// script, whatever happened before. Both forms are pure text so that every platform tests both.
// Tested by tests/platform/restart_script_text_test.cpp.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/environment_entries.h"

namespace platform {

// What the restart script of one update needs to know. Paths are UTF-8.
struct RestartHandOver {
  std::string PackageFolder;       // the unpacked package folder: the new files
  std::string WorkingFolder;    // the service's working folder, where they go
  std::string StartScript;         // the start script in the working folder, started last
  std::string UpdateFolder;     // the update's temporary folder, removed after the copy
  std::string Script;              // the restart script itself
  unsigned long ServiceProcessId;  // the service that is ending: the copy waits for its end
};

// The file in the working folder that gets one line per update.
inline constexpr const char* updateLogName = "update.log";

// The Windows batch script: ASCII only and the same for every update. It holds no path: cmd
// reads a batch file in the console's code page, which garbles Chinese names, and expands "%" in
// its text. The paths and the process id reach it through windowsRestartEnvironment, and any
// character a path may hold reaches the commands unchanged. It runs without a console for its
// input, and removes itself at the end.
std::string windowsRestartScript();

// The variables that hand `handOver` to the Windows script: MORVANE_UPDATE_PID,
// MORVANE_UPDATE_PACKAGE, MORVANE_UPDATE_TARGET (the working folder), MORVANE_UPDATE_START,
// MORVANE_UPDATE_FOLDER and MORVANE_UPDATE_SCRIPT, each value exactly as given.
std::vector<EnvironmentVariable> windowsRestartEnvironment(const RestartHandOver& handOver);

// The POSIX shell script for `handOver`, which it expects to be run as
// "sh <script> <service process id>". Every path is single-quoted (see shellQuote), so no path
// can change what the script runs. The start script runs in the background with its standard
// streams on /dev/null. The script lies in the update's folder and goes with it.
std::string posixRestartScript(const RestartHandOver& handOver);

// The text in single quotes for the POSIX shell, each ' written as '\''.
std::string shellQuote(std::string_view text);

}  // namespace platform
