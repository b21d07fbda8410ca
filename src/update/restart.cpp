/*
 * Checks that the program's folder can take an unpacked package, and starts the detached process
 * that carries the update on. The check works from the planned entries, adding up the space they
 * need and probing the folders they touch. Scheduling chooses the program to run, writes the
 * journal and only then starts it, taking the journal back if the start fails. It does not run the
 * check itself, so a caller has to do that beforehand.
 */
#include "update/restart.h"

#include <cstdint>
#include <set>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "update/install_transaction.h"
#include "update/update_system.h"

namespace update {

namespace {

// Rounds up, so that a single byte shows as 1 and 1048577 bytes as 2.
std::string mebibytes(std::uint64_t bytes) {
  return std::to_string((bytes + (1u << 20) - 1) >> 20);
}

}  // namespace

core::Status checkFolderWritable(const std::string& folder) {
  if (!platform::isFolderWritable(folder)) return core::fail("插件文件夹不可写入：" + folder);
  return {};
}

core::Status checkPackageFits(const std::string& packageFolder, const std::string& programFolder) {
  auto entries = plannedEntries(packageFolder, programFolder);
  if (!entries) return core::fail(entries.error());
  // The margin is counted from the start: 10 MiB of package files replacing 8 MiB of old ones need
  // 16 + 10 + 8 = 34 MiB.
  std::uint64_t needed = spaceMargin;
  std::set<std::string> folders;
  for (const InstallEntry& entry : *entries) {
    if (entry.What == InstallEntry::Kind::addFolder) continue;
    const std::size_t slash = entry.Path.rfind('/');
    // "lib/a.dll" records "lib", and a file at the top records "", which stands for the program
    // folder itself. The set has each folder probed once, however many files go into it.
    folders.insert(slash == std::string::npos ? std::string() : entry.Path.substr(0, slash));
    auto size = platform::fileSize(platform::joinPlatformPath(packageFolder, entry.Path));
    if (!size) return core::fail(size.error());
    // The staged copy, and a copy of the file it replaces where the volume has no hard links.
    needed += static_cast<std::uint64_t>(*size);
    if (entry.What == InstallEntry::Kind::replaceFile) {
      auto old = platform::fileSize(platform::joinPlatformPath(programFolder, entry.Path));
      // An old file whose size cannot be read adds nothing; only a package file's size is
      // essential.
      if (old) needed += static_cast<std::uint64_t>(*old);
    }
  }
  for (const std::string& folder : folders) {
    const std::string path =
        folder.empty() ? programFolder : platform::joinPlatformPath(programFolder, folder);
    // A folder that the update has yet to create cannot be probed, so it is passed over.
    if (platform::isFolder(path)) {
      if (core::Status writable = checkFolderWritable(path); !writable) return writable;
    }
  }
  auto available = platform::freeSpace(programFolder);
  if (!available) return core::fail(available.error());
  if (*available < needed) {
    return core::fail("插件文件夹所在的磁盘空间不足：" + programFolder + "（需要 " +
                      mebibytes(needed) + " MiB，可用 " + mebibytes(*available) + " MiB）");
  }
  return {};
}

core::Expected<std::string> scheduleWindowsUpdate(const HandOverPlan& plan, ProcessStarter start) {
  if (start == nullptr) start = platform::startDetachedProcess;
  auto program = platform::programFile();
  if (!program) return core::fail(program.error());
  std::string handOver = *program;
  if (thisUpdateSystem().HandOver == HandOverProgram::aCopy) {
    const std::size_t separator = program->find_last_of("/\\");
    // "C:\app\plugin.exe" gives "plugin.exe". Without a separator, npos + 1 wraps to 0 and the
    // whole name is used.
    handOver = platform::joinPathName(plan.UpdateFolder, program->substr(separator + 1));
    if (core::Status copied = platform::copyFile(*program, handOver); !copied) {
      return core::fail(copied.error());
    }
  }
  std::vector<std::string> command{handOver};
  const std::vector<std::string> words = handOverArguments(plan);
  command.insert(command.end(), words.begin(), words.end());
  // From now on the update's folder is the program folder's to remove, should a cut stop the
  // hand-over before it starts.
  if (core::Status journaled = writeJournal(
          plan.ProgramFolder, {InstallState::handingOver, plan.Version, plan.UpdateFolder, {}, {}});
      !journaled) {
    return core::fail(journaled.error());
  }
  if (core::Status started = start(command, {}); !started) {
    // Otherwise the journal would go on recording a hand-over that is not running. The result is
    // dropped because the failed start is the error to report.
    static_cast<void>(removeJournal(plan.ProgramFolder));
    return core::fail(started.error());
  }
  return std::string(thisUpdateSystem().HandOverMessage);
}

}  // namespace update
