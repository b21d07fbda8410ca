// The hand-over: what happens after the update request has been answered, in a known-good
// program that no step replaces (HandOverProgram: the running program's own file on POSIX, a copy
// of it in the update's temporary folder on Windows), started by the service with
// handOverArguments. This is the one place that describes it; the other documents point here.
//
// Before it starts, the service has held the program folder's lock from before the download, and
// named the update's temporary folder in the folder's journal, so that a cut at any moment leaves
// nothing behind for good (install_transaction.h).
//
//   1. Take the program folder's lock (a plugin that starts meanwhile holds it only while it
//      recovers), then wait for the old service to end (at most oldServiceWaitLimit, longer than
//      its drain).
//   2. Recover what a cut of an earlier update may have left (recoverInstall).
//   3. Put the package in place as one transaction (installPackage); a try that fails (a file in
//      use, a full disk) leaves the old version whole and is repeated, installTries in all.
//   4. Start the new version by the folder's start script with the service's own arguments, and
//      wait up to newVersionStartLimit for it to prove that it runs: its health answer, on the
//      old service's port, names the version that was installed.
//   5. Proved: the change is completed (the backup removed). Not proved: everything the start
//      script started is ended, the version is remembered as one that does not start here
//      (failedVersionName), the old files are put back (rollBackInstall), and the old version is
//      started again the same way.
//   6. Remove the update's temporary folder and end. On Windows, where a running program cannot
//      remove itself, the plugin it started does so once it has ended
//      (finishHandOverInBackground), or else the next start or update.
// Each outcome appends a dated line to update.log in the program's folder. A power cut or a
// kill at any point leaves a folder whose start script starts a whole version: the next start
// of the plugin recovers before it listens (recoverAtStart). Tested by cutting at every step
// (tests/e2e/test_update_cuts.py) and end to end (tests/e2e/test_update_hand_over.py,
// tests/e2e/test_windows.py).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/expected.h"

namespace update {

inline constexpr std::chrono::seconds oldServiceWaitLimit{90};
inline constexpr std::chrono::seconds newVersionStartLimit{30};
inline constexpr int installTries = 5;

// In the program's folder: the version that was rolled back because it did not start here.
inline constexpr const char* failedVersionName = "morvane-update-failed";

// The first argument that makes the program the hand-over instead of the service.
inline constexpr const char* handOverOption = "--morvane-hand-over";

// What the hand-over needs to know. Paths are UTF-8 and absolute.
struct HandOverPlan {
  unsigned long OldService = 0;             // the process id of the service that is ending
  std::uint16_t Port = 0;                   // where the service listened, and the new version must
  std::string Version;                      // the version being installed
  std::string PackageFolder;                // the unpacked package folder: the new files
  std::string ProgramFolder;                // where they go
  std::string UpdateFolder;                 // the update's temporary folder
  std::vector<std::string> StartArguments;  // the service's own arguments, given to it again
};

// The program's arguments for `plan`, handOverOption first, and back. Parsing answers nullopt
// for anything else.
std::vector<std::string> handOverArguments(const HandOverPlan& plan);
std::optional<HandOverPlan> parseHandOverArguments(const std::vector<std::string>& arguments);

// Runs the hand-over (steps 1-6); returns the process's exit status.
int runHandOver(const HandOverPlan& plan);

// Before the service listens: brings its program folder to a whole state after a cut (unless a
// hand-over holds the folder's lock: it is the one starting this program) and notes in
// update.log what was done. Never fails: what cannot be recovered now is left for the next start.
// Answers true when it put the old program file back under this very process, which must then
// start again from that file (on POSIX; Windows refuses to replace a running program).
bool recoverAtStart(const std::string& programFolder);

// recoverAtStart's work for a caller that holds the folder's lock already (takeInstallLock).
bool recoverHoldingTheLock(const std::string& programFolder);

// Once the service listens: waits in the background (at most oldServiceWaitLimit) for a
// hand-over that started it to end, then removes what the hand-over could not remove itself
// (on Windows its own program in the update's folder), as recoverAtStart would.
void finishHandOverInBackground(const std::string& programFolder);

// The version recorded in failedVersionName, or empty.
std::string failedVersion(const std::string& programFolder);

}  // namespace update
