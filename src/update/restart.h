// The start of the hand-over at the end of a self-update, while the service still runs: the
// checks that the program's folder can take the package, and starting the hand-over program
// (hand_over.h says what it does).
#pragma once

#include <string>
#include <vector>

#include "core/expected.h"
#include "platform/environment_entries.h"
#include "update/hand_over.h"

namespace update {

// Whether the update can put its files into `folder` (platform::isFolderWritable). Fails with
// "插件文件夹不可写入：<folder>" when it cannot.
core::Status checkFolderWritable(const std::string& folder);

// Whether the unpacked package in `packageFolder` can be put into `programFolder`, checked
// before anything there changes: every folder of the program's folder that the package puts a
// file into takes new files (checkFolderWritable), no package file stands where the folder has
// a folder or the other way round, and the volume has room for the staged package and a copy of
// what it replaces, with a margin (spaceMargin): "插件文件夹所在的磁盘空间不足：<folder>（需要
// <n> MiB，可用 <m> MiB）".
core::Status checkPackageFits(const std::string& packageFolder, const std::string& programFolder);
inline constexpr unsigned long long spaceMargin = 16ull << 20;

// Starts a program, with these variables set in its environment, without waiting for it:
// platform::startDetachedProcess, or a recording fake in tests.
using ProcessStarter =
    core::Status (*)(const std::vector<std::string>& command,
                     const std::vector<platform::EnvironmentVariable>& environment);

// Hands the update over, on every system despite the name: starts the running, known-good program
// (on Windows a copy of it in the plan's UpdateFolder; see HandOverProgram) with
// handOverArguments(plan), detached. Returns the system's HandOverMessage once it
// runs; the caller must then end the process after answering the update request
// (Outcome::answerThenEndProcess), which the hand-over waits for. Fails, having started
// nothing, when the program cannot be copied or started.
core::Expected<std::string> scheduleWindowsUpdate(const HandOverPlan& plan,
                                                  ProcessStarter start = nullptr);

}  // namespace update
