// Putting an unpacked package into the program's folder as one transaction that a power cut, a
// killed process or a full disk cannot leave half done: at every instant the folder's start
// script starts a whole old version or a whole new one, and the files of the folder that the
// package does not hold (the user's own, update.log) are never touched.
//
// The idea is a journal, kept in the program's folder and replaced by a rename after its bytes
// are flushed, that says how far the change has come:
//   1. The journal "staging" names the update's temporary folder; the package is copied into a
//      staging folder beside the program (the same volume, so that every later step is a
//      rename), each file flushed to the disk.
//   2. The journal "swapping" lists each file and folder of the package and whether it replaces
//      one. Then, file by file, the old file gets a second name in the backup folder (a hard link,
//      or a flushed copy) and the staged one is renamed over it: its name is never missing.
//   3. Once every file is in place, flushed and checked byte for byte against the package, the
//      journal says "swapped". From here a cut completes the change: it is never undone.
//   4. Completing removes the backup and the staging folder, then the journal. Undoing (a swap
//      that failed or was cut, or a new version that did not start) renames each backed-up file
//      back over the new one, removes what the package added, and then the same.
// recoverInstall reads the journal and brings the folder to a whole state; it is idempotent, so a
// cut while recovering is recovered alike. Whoever changes or recovers the folder holds its
// transaction lock (takeInstallLock), so that a plugin started meanwhile leaves the change alone.
// Tested by cutting after every step (tests/update/install_transaction_test.cpp).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/expected.h"
#include "platform/files.h"

namespace update {

// Names inside the program's folder. The journal's temporary name is journalName + ".new".
inline constexpr const char* journalName = "morvane-update-journal";
inline constexpr const char* installLockName = "morvane-update.lock";
inline constexpr const char* stagingFolderName = "morvane-update-new";
inline constexpr const char* backupFolderName = "morvane-update-old";
// Left by the restart script of earlier versions once every new file was in place; removed.
inline constexpr const char* retiredFolderName = "morvane-update-done";

// How far a change has come (see the top of this file).
enum class InstallState {
  handingOver,  // the update's folder is ready, the hand-over not yet at work: a cut removes it
  staging,      // the package is being copied beside the program: a cut removes the copy
  swapping,     // files are being put in place: a cut is undone
  swapped,      // every file is in place: a cut is completed
  rollingBack,  // the new version did not start: a cut goes on undoing
  done,         // nothing left but the update's temporary folder, which could not be removed
};

// One entry of the package, by its path relative to the package folder ('/' between names).
struct InstallEntry {
  enum class Kind {
    replaceFile,  // a file that replaces one of the same name
    addFile,      // a file the folder did not have
    addFolder,    // a folder the folder did not have
  };
  Kind What;
  std::string Path;
};

struct InstallJournal {
  InstallState State = InstallState::swapping;
  std::string Version;       // the version being installed
  std::string UpdateFolder;  // the update's temporary folder, removed at the end
  // The program that runs from the folder (its path like an entry's), whose entry is swapped
  // next to last, before the start script, and put back right after it; empty when the package
  // does not replace it. A recovery is run by whichever program stands there, started by
  // whichever start script stands there: when the program is already the new one, the swap is
  // finished rather than undone, so that the folder always ends as the version that is running,
  // and the old start script, which only starts the program, starts either.
  std::string Program;
  std::vector<InstallEntry> Entries;
};

// The journal's text and back. A name may hold any byte: '%', and bytes below 0x20, are written
// as %XX. Parsing fails on anything that is not a journal this code wrote.
std::string journalText(const InstallJournal& journal);
core::Expected<InstallJournal> parseJournal(std::string_view text);

// The journal of `programFolder`: nullopt when there is none. Failure: a journal that cannot be
// read or parsed.
core::Expected<std::optional<InstallJournal>> readJournal(const std::string& programFolder);
// Replaces the journal durably (written beside it, flushed, renamed over it, folder flushed).
core::Status writeJournal(const std::string& programFolder, const InstallJournal& journal);
core::Status removeJournal(const std::string& programFolder);

// Takes the folder's transaction lock without waiting: nullopt when another process holds it.
core::Expected<std::optional<platform::FileLock>> takeInstallLock(const std::string& programFolder);

// Called after every step that changes the disk; a test cuts the transaction there by throwing
// (or, in the hand-over of a test build, by ending the process).
using StepHook = std::function<void()>;

// Steps 1-3: stages `packageFolder`, swaps its files into `programFolder` under a journal for
// `version` naming `updateFolder`, checks that every placed file holds the package's bytes and
// leaves the journal at "swapped". On a failure the change is undone before the error is
// returned (the folder holds the old version, the journal is gone): the failure says what went
// wrong; when undoing failed too, the error begins with strandedPrefix.
// `program` and `startScript` name the folder's program and its start script, swapped last.
core::Status installPackage(const std::string& packageFolder, const std::string& programFolder,
                            const std::string& version, const std::string& updateFolder,
                            const std::string& program, const std::string& startScript,
                            const StepHook& afterStep = {});
inline constexpr const char* strandedPrefix = "the old version could not be put back whole: ";

// Step 4, forwards: removes the backup and the staging folder and leaves the journal at `done`
// (it still names the update folder, which the caller removes with finishInstall).
core::Status completeInstall(const std::string& programFolder, InstallJournal journal,
                             const StepHook& afterStep = {});
// Step 4, backwards: marks the journal `rollingBack` and undoes the swap, then as above. Undoing
// stops at the first file that cannot be put back (the running program, on Windows), so that the
// program put back first decides which version the folder is.
core::Status rollBackInstall(const std::string& programFolder, InstallJournal journal,
                             const StepHook& afterStep = {});
// Removes the update's temporary folder that a `done` journal names and then the journal; a
// folder that cannot be removed yet (its program still runs, on Windows) keeps the journal.
void finishInstall(const std::string& programFolder, const InstallJournal& journal);

// What recoverInstall found and did.
enum class Recovery {
  nothingToDo,
  undone,     // a change cut before its files were all in place: the old version is back
  completed,  // a change cut after, or once the new program was in place: the new version stays
  legacyRestored,  // an earlier version's backup was put back (its script was cut)
};

// Brings the folder to a whole state after a cut, as above; the caller holds the lock. Whether
// the program file itself was put back is told by `programRestored` (its running process then
// runs a file that is no longer there). Also
// removes a staging folder and the retired folder left without a journal. Failure: the folder
// could not be made whole; it is left as it is, for the next try.
core::Expected<Recovery> recoverInstall(const std::string& programFolder,
                                        const StepHook& afterStep = {},
                                        bool* programRestored = nullptr);

// The package's entries as installPackage would journal them for `programFolder`, `program` and
// then `startScript` last (exposed for the checks before an update, and for the tests). Fails when
// a package file would replace a folder, or a package folder a file: "更新包中的 <path>
// 与插件文件夹中的同名项类型不同".
core::Expected<std::vector<InstallEntry>> plannedEntries(const std::string& packageFolder,
                                                         const std::string& programFolder,
                                                         const std::string& program = {},
                                                         const std::string& startScript = {});

}  // namespace update
