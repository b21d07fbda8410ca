// The text of the restart script that takes over after a self-update: it waits two seconds for
// the service to end, copies the unpacked package folder over the working directory and starts
// the start script found there. Both forms are pure text so that every platform tests both.
// Tested by tests/platform/restart_script_text_test.cpp.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The Windows batch script, lines ending in a lone line feed:
//   @echo off
//   timeout /t 2 /nobreak >nul
//   xcopy /E /Y /I "<packageFolder>" "<workingDirectory>" >nul
//   start "" "<startScript>"
// The paths are inserted exactly as they are; the text is 75 bytes plus their lengths.
std::string windowsRestartScript(std::string_view packageFolder, std::string_view workingDirectory,
                                 std::string_view startScript);

// The POSIX shell script: sleep 2, "cp -R" of the package folder's contents (hidden files
// included) over the working directory, then the start script run by sh in the background with
// its standard streams on /dev/null. Every path is single-quoted (see shellQuote), so no path
// can change what the script runs.
std::string posixRestartScript(std::string_view packageFolder, std::string_view workingDirectory,
                               std::string_view startScript);

// The text in single quotes for the POSIX shell, each ' written as '\''.
std::string shellQuote(std::string_view text);

}  // namespace platform
