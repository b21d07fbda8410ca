// The hand-over to the restart script at the end of a self-update: the check that the program's
// folder can take the new files, and writing and starting the script (restart_script.h says what
// it does and, for each system, where it goes and how it is started).
#pragma once

#include <string>
#include <vector>

#include "core/expected.h"
#include "platform/environment_entries.h"

namespace update {

// Whether the update can put its files into `folder` (platform::isFolderWritable). Fails with
// "插件文件夹不可写入：<folder>" when it cannot.
core::Status checkFolderWritable(const std::string& folder);

// Starts a program, with these variables set in its environment, without waiting for it:
// platform::startDetachedProcess, or a recording fake in tests.
using ProcessStarter =
    core::Status (*)(const std::vector<std::string>& command,
                     const std::vector<platform::EnvironmentVariable>& environment);

// Hands the update over to a restart script, on every system despite the name: a batch file on
// Windows, a POSIX shell script elsewhere. Writes the script and starts it. Once this process
// has ended (the script waits for its id, at most about 90 s, longer than the service's drain),
// the script puts the contents of `packageFolder` into `programFolder` all or nothing (see
// restart_script.h), appends how that went to updateLogName there, removes `updateFolder` with
// everything in it and starts the start script there (the StartScriptName of thisUpdateSystem)
// with `startArguments`, whichever version is then in place. It is written (created or
// truncated, mode 0644) under the system's RestartScriptName in the absolute form of its
// ScriptFolder (the system's temporary folder on Windows, from where the script removes itself;
// `updateFolder`, the update's own private folder, on POSIX) and started with restartLaunch by
// platform::commandInterpreter. `programFolder` and `updateFolder` must be absolute.
//
// Returns the system's HandOverMessage once the script runs. The caller must then end the
// process after answering the update request (Outcome::answerThenEndProcess), so the script finds
// the old program gone. Fails, having started nothing, when the script cannot be written; fails
// with the launcher's message when it cannot be started (the script stays).
core::Expected<std::string> scheduleWindowsUpdate(const std::string& packageFolder,
                                                  const std::string& programFolder,
                                                  const std::vector<std::string>& startArguments,
                                                  const std::string& updateFolder,
                                                  ProcessStarter start = nullptr);

}  // namespace update
