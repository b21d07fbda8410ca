// What the self-update does differently on each platform: the names of the package, its folder
// and the start script, where the restart script goes, its text, how it is started, and the
// message that tells the page the hand-over has begun. Paths are UTF-8.
#pragma once

#include <string>
#include <vector>

#include "core/expected.h"
#include "platform/environment_entries.h"
#include "platform/restart_script_text.h"

namespace platform {

// The package's file name on the update server ("morvane-local-plugin-windows.zip" /
// "morvane-local-plugin-linux.zip").
extern const char* const updatePackageFileName;
// The folder at the top of the package that holds the program files
// ("MorvaneLocalPlugin-Windows" / "MorvaneLocalPlugin-Linux").
extern const char* const updatePackageFolderName;
// The start script in the program's folder that the restart script runs last
// ("start-windows.bat" / "start-linux.sh").
extern const char* const startScriptName;
// The restart script's file name ("morvane-plugin-update.bat" / "morvane-plugin-update.sh").
extern const char* const restartScriptName;
// The answer's message once the restart script runs ("Windows 插件正在后台更新并重启。" /
// "Linux 插件正在后台更新并重启。").
extern const char* const handOverMessage;

// Whether the update can put files into `folder`: creates a file there, renames it and removes
// it. Fails with "插件文件夹不可写入：<folder>" when any of the three fails; leaves nothing behind
// when it can.
core::Status checkFolderWritable(const std::string& folder);

// The folder that receives the restart script. Windows: the system's temporary folder (the
// script has a fixed name there). POSIX: the update's own temporary folder, which is private
// to the user, so that no other user can plant a script under the fixed name.
std::string restartScriptFolder(const std::string& updateFolder);

// The restart script's text for this platform (windowsRestartScript /
// posixRestartScript(handOver)).
std::string restartScriptText(const RestartHandOver& handOver);

// A program to start without waiting for it, and the variables set in its environment.
struct RestartLaunch {
  std::vector<std::string> Command;
  std::vector<EnvironmentVariable> Environment;
};

// How the restart script of `handOver` is started. Windows: cmd /C start "" <script>, with
// windowsRestartEnvironment(handOver). POSIX: /bin/sh <script> <service process id>.
RestartLaunch restartCommand(const RestartHandOver& handOver);

}  // namespace platform
