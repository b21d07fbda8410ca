/*
 * Puts an unpacked package into the program folder as a transaction kept in a journal file, so
 * that a run cut short can be undone or finished by a later one. installPackage fills a staging
 * folder, keeps the old files in a backup folder, renames the staged files into place and compares
 * them with the package; completeInstall or rollBackInstall then settles the outcome, and
 * finishInstall clears up. The journal records the phase but not which files have moved: that is
 * read from whether a file is still in the staging folder. recoverInstall uses both to choose
 * between dropping the staged copies, undoing and finishing. The functions that change the folder
 * do not take its lock themselves; their callers hold the one from takeInstallLock.
 */
#include "update/install_transaction.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string_view>
#include <utility>

#include "platform/folder_walk.h"
#include "platform/paths.h"
#include "text/ascii.h"

namespace update {

namespace {

// parseJournal compares this line whole, number included, so a journal with another number is
// refused rather than half understood.
constexpr std::string_view journalHeader = "morvane-update-journal 1";
// A journal is a few lines a file; far more than any package holds.
constexpr std::size_t journalSizeLimit = 64u << 20;

struct Named {
  InstallState State;
  const char* Name;
};
// Writing and parsing share this table. A state without a row here would be written with no state
// line at all, and the lines after it would move up and fail to parse.
constexpr Named stateNames[] = {
    {InstallState::handingOver, "handing-over"}, {InstallState::staging, "staging"},
    {InstallState::swapping, "swapping"},        {InstallState::swapped, "swapped"},
    {InstallState::rollingBack, "rolling-back"}, {InstallState::done, "done"},
};
struct EntryName {
  InstallEntry::Kind What;
  const char* Name;
};
// "add" is also the beginning of "add-folder"; the parser tells them apart by the space that must
// follow the name, so the order of the rows does not matter.
constexpr EntryName entryNames[] = {
    {InstallEntry::Kind::replaceFile, "replace"},
    {InstallEntry::Kind::addFile, "add"},
    {InstallEntry::Kind::addFolder, "add-folder"},
};

// Keeps a value on one journal line: a newline in a file name would otherwise end the entry early.
// '%' is escaped as well, so that unescaped can reverse it: "a%b" becomes "a%25b". Bytes from 0x80
// up pass unchanged, which leaves UTF-8 names as they are.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '%' || byte < 0x20 || byte == 0x7f) {
      text::appendPercentEscape(out, byte);
    } else {
      out += c;
    }
  }
  return out;
}

// The reverse of escaped. Answers nullopt for a '%' without two hex digits after it, which the
// callers turn into a broken journal.
std::optional<std::string> unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must exist: "%2" has size 2, so at i = 0 the test 2 >= 2 refuses it, while "%25"
    // passes and gives 2 * 16 + 5 = 37, which is '%'.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = text::hexDigitValue(text[i + 1]);
    const int low = text::hexDigitValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

core::Failure brokenJournal(std::string_view why) {
  return core::fail(std::string("the update's journal cannot be read: ") + std::string(why));
}

// A path in one of the program folder's folders, from a journal path ('/' between names).
std::string under(const std::string& folder, const std::string& relative) {
  return platform::joinPlatformPath(folder, relative);
}

// "a/b/c" gives "a/b"; a name at the top, such as "c", gives an empty string, which stands for the
// folder itself.
std::string parentOf(const std::string& relative) {
  const std::size_t slash = relative.rfind('/');
  return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

struct PackageItem {
  std::string Path;  // relative, '/' between names
  bool IsFolder;
};

// The package's files and folders, each folder before what it holds.
core::Expected<std::vector<PackageItem>> listPackage(const std::string& packageFolder) {
  std::vector<PackageItem> items;
  bool other = false;
  platform::walkFolderTree(packageFolder, [&](const std::string& path, platform::EntryKind kind) {
    if (path.size() <= packageFolder.size()) return;  // the root itself
    // With the package in "/tmp/pkg", the path "/tmp/pkg/bin/x" becomes "bin/x"; the extra 1 skips
    // the separator.
    std::string relative = path.substr(packageFolder.size() + 1);
    // Journal paths use '/' on all platforms, and parentOf looks for nothing else, so the
    // platform's own separators are turned into it here.
    for (char& c : relative) {
      if (platform::isPathSeparator(c)) c = '/';
    }
    // The walk reports a regular file as `other` too, so pathKind has to tell it from a link or a
    // device.
    if (kind == platform::EntryKind::other &&
        platform::pathKind(path) != platform::PathKind::file) {
      other = true;  // a link or a device: nothing an unpacked package holds
      return;
    }
    items.push_back({std::move(relative), kind == platform::EntryKind::folder});
  });
  if (other) return core::fail("更新包结构不正确：" + packageFolder);
  return items;
}

// Succeeds when both files hold the same bytes. A file that cannot be opened or measured fails
// with the file system's own message, a mismatch with the text built below.
core::Status sameBytes(const std::string& expected, const std::string& placed,
                       const std::string& relative) {
  auto want = platform::ReadOnlyFile::open(expected);
  if (!want) return core::fail(want.error());
  auto got = platform::ReadOnlyFile::open(placed);
  if (!got) return core::fail(got.error());
  auto wantSize = want->size(expected);
  auto gotSize = got->size(placed);
  if (!wantSize) return core::fail(wantSize.error());
  if (!gotSize) return core::fail(gotSize.error());
  const core::Failure differs =
      core::fail("the placed file " + relative + " does not hold the package's bytes");
  // Unequal sizes settle it before any content is read; from here on one size bounds the loop for
  // both files.
  if (*wantSize != *gotSize) return differs;
  std::string a(1 << 16, '\0');
  std::string b(1 << 16, '\0');
  for (std::int64_t at = 0; at < *wantSize;) {
    // Compares in blocks of at most 65536 bytes: with full reads, a file of 150000 bytes takes
    // blocks of 65536, 65536 and 18928. A read of 0 before the size is reached counts as a
    // difference, which also keeps the loop from standing still.
    const std::size_t n = want->readAt(at, a.data(), a.size());
    if (n == 0 || got->readAt(at, b.data(), n) != n) return differs;
    if (a.compare(0, n, b, 0, n) != 0) return differs;
    at += static_cast<std::int64_t>(n);
  }
  return {};
}

// The hook may be empty, as it is when recoverHoldingTheLock calls. Tests use it to end the
// process after a chosen step, so each call marks a point at which a cut must be recoverable.
void step(const StepHook& afterStep) {
  if (afterStep) afterStep();
}

// Undoes a swap as far as it went: every file that is no longer staged (it was renamed into
// place) gets its old one back from the backup, or is removed when the package added it; added
// folders removed when empty. Then the staging folder and the backup go, unless a file could not be
// put back: then the backup keeps it, and the failure says so.
core::Status undoSwap(const std::string& programFolder, const InstallJournal& journal,
                      const StepHook& afterStep, bool* programRestored = nullptr) {
  const std::string staging = platform::joinPathName(programFolder, stagingFolderName);
  const std::string backup = platform::joinPathName(programFolder, backupFolderName);
  // Backwards, because an added folder comes before its contents in the entries: its files must be
  // gone before it can be removed as empty.
  for (auto entry = journal.Entries.rbegin(); entry != journal.Entries.rend(); ++entry) {
    const std::string target = under(programFolder, entry->Path);
    switch (entry->What) {
      case InstallEntry::Kind::replaceFile: {
        // Still staged: the old file was never replaced, whatever its backup holds.
        if (platform::pathKind(under(staging, entry->Path)) != platform::PathKind::missing) break;
        const std::string old = under(backup, entry->Path);
        // No backup for a file that has left the staging folder means that an earlier pass already
        // moved it back, so an undo that was cut can be run again over the same entries.
        if (platform::pathKind(old) == platform::PathKind::missing) break;
        // The first file that cannot go back ends the undo: what is left stays as it is.
        if (core::Status back = platform::replaceFile(old, target); !back) {
          static_cast<void>(platform::flushFolder(programFolder));
          // The prefix tells runHandOver that the old version is not whole; it then stops its
          // tries instead of installing over a mixed folder.
          return core::fail(strandedPrefix + back.error());
        }
        // Lets the service learn that its own file was put back, in which case it has to start
        // again from that file.
        if (programRestored != nullptr && entry->Path == journal.Program) *programRestored = true;
        break;
      }
      case InstallEntry::Kind::addFile:
        // A file still staged was not placed by this update, so whatever is at the target is left
        // alone.
        if (platform::pathKind(under(staging, entry->Path)) == platform::PathKind::missing &&
            platform::pathKind(target) == platform::PathKind::file) {
          static_cast<void>(platform::removeWithContents(target));
        }
        break;
      case InstallEntry::Kind::addFolder:
        // Only when empty: whatever else is in it now is not the package's to remove.
        if (platform::pathKind(target) == platform::PathKind::folder) {
          static_cast<void>(platform::removeEmptyFolder(target));
        }
        break;
    }
    step(afterStep);
  }
  static_cast<void>(platform::flushFolder(programFolder));
  if (core::Status removed = platform::removeWithContents(staging); !removed) return removed;
  if (core::Status removed = platform::removeWithContents(backup); !removed) return removed;
  return platform::flushFolder(programFolder);
}

// Finishes a swap that was cut once the new program was in place: every file still staged is
// renamed into place as the swap would have done, its old one kept in the backup first.
core::Status rollForward(const std::string& programFolder, InstallJournal& journal,
                         const StepHook& afterStep) {
  const std::string staging = platform::joinPathName(programFolder, stagingFolderName);
  const std::string backup = platform::joinPathName(programFolder, backupFolderName);
  for (const InstallEntry& entry : journal.Entries) {
    const std::string target = under(programFolder, entry.Path);
    // Starts as a success, so an entry that is no longer staged passes through as already done.
    core::Status done;
    if (entry.What == InstallEntry::Kind::addFolder) {
      done = platform::makeFolders(target);
    } else if (platform::pathKind(under(staging, entry.Path)) != platform::PathKind::missing) {
      const std::string old = under(backup, entry.Path);
      // A backup that exists was made before the cut and holds the old file, so it is kept.
      // Without one, the old file is saved first, just as installPackage does before its rename.
      if (entry.What == InstallEntry::Kind::replaceFile &&
          platform::pathKind(old) == platform::PathKind::missing) {
        done = platform::makeFolders(under(backup, parentOf(entry.Path)));
        if (done) done = platform::linkOrCopyFile(target, old);
      }
      if (done) done = platform::replaceFile(under(staging, entry.Path), target);
    }
    if (!done) return done;
    step(afterStep);
  }
  static_cast<void>(platform::flushFolder(programFolder));
  // Changes the caller's journal as well as the one on disk, so that recoverInstall goes on to
  // finishForwards with the new state.
  journal.State = InstallState::swapped;
  return writeJournal(programFolder, journal);
}

// Drops the means of going back, then records done. The journal is written last: a cut during the
// removals leaves the state as swapped, and recoverInstall runs them again. The journal is taken
// by value, so the caller's copy keeps its old state.
core::Status finishForwards(const std::string& programFolder, InstallJournal journal,
                            const StepHook& afterStep) {
  for (const char* name : {stagingFolderName, backupFolderName, retiredFolderName}) {
    if (core::Status removed =
            platform::removeWithContents(platform::joinPathName(programFolder, name));
        !removed) {
      return removed;
    }
  }
  static_cast<void>(platform::flushFolder(programFolder));
  step(afterStep);
  journal.State = InstallState::done;
  return writeJournal(programFolder, journal);
}

// An earlier version's restart script moved the replaced files into the backup folder and
// kept no journal: its backup means that it was cut off, and its files go back.
core::Status restoreLegacyBackup(const std::string& programFolder) {
  const std::string backup = platform::joinPathName(programFolder, backupFolderName);
  // The names are collected before anything moves, so that the walk does not run over a tree that
  // is changing under it.
  std::vector<std::string> files;
  platform::walkFolderTree(backup, [&](const std::string& path, platform::EntryKind kind) {
    if (kind == platform::EntryKind::other) files.push_back(path.substr(backup.size() + 1));
  });
  for (const std::string& relative : files) {
    // These paths come straight from the walk and hold the platform's separators, so they are
    // joined as they are and not through under, which expects '/'.
    const std::string target = platform::joinPathName(programFolder, relative);
    const std::size_t cut = relative.rfind(platform::pathSeparator);
    if (cut != std::string::npos) {
      if (core::Status made =
              platform::makeFolders(platform::joinPathName(programFolder, relative.substr(0, cut)));
          !made) {
        return made;
      }
    }
    if (core::Status back = platform::replaceFile(platform::joinPathName(backup, relative), target);
        !back) {
      // The files not yet moved stay in the backup folder, whose presence without a journal makes
      // the next recovery carry on from there.
      return back;
    }
  }
  return platform::removeWithContents(backup);
}

}  // namespace

// The head has a fixed order that parseJournal reads by position: header, state, version,
// update-folder, program. Then comes one line for each entry, such as "replace bin/x", in the
// order in which the swap takes them, and "end" closes the text.
std::string journalText(const InstallJournal& journal) {
  std::string text(journalHeader);
  text += '\n';
  for (const Named& state : stateNames) {
    if (state.State == journal.State) text += std::string("state ") + state.Name + "\n";
  }
  text += "version " + escaped(journal.Version) + "\n";
  text += "update-folder " + escaped(journal.UpdateFolder) + "\n";
  text += "program " + escaped(journal.Program) + "\n";
  for (const InstallEntry& entry : journal.Entries) {
    for (const EntryName& kind : entryNames) {
      if (kind.What == entry.What)
        text += std::string(kind.Name) + " " + escaped(entry.Path) + "\n";
    }
  }
  text += "end\n";
  return text;
}

core::Expected<InstallJournal> parseJournal(std::string_view text) {
  InstallJournal journal;
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // A last line without its newline is refused too, even if it reads "end", since the text may
    // have been cut there.
    if (end == std::string_view::npos) return brokenJournal("a line without its end");
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  // The last line proves that the whole journal was written.
  if (lines.size() < 6 || lines.front() != journalHeader || lines.back() != "end") {
    return brokenJournal("not a whole journal");
  }
  auto field = [](std::string_view line, std::string_view name) -> std::optional<std::string> {
    // The space is required even before an empty value: "program " has 8 characters against 7 in
    // the name and gives an empty string, while "program" alone is refused. An empty program is
    // normal for a package that does not hold the program.
    if (line.size() <= name.size() || line.substr(0, name.size()) != name ||
        line[name.size()] != ' ') {
      return std::nullopt;
    }
    return unescaped(line.substr(name.size() + 1));
  };
  auto program = field(lines[4], "program");
  bool stateFound = false;
  for (const Named& state : stateNames) {
    if (lines[1] == std::string("state ") + state.Name) {
      journal.State = state.State;
      stateFound = true;
    }
  }
  auto version = field(lines[2], "version");
  auto updateFolder = field(lines[3], "update-folder");
  if (!stateFound || !version || !updateFolder || !program) return brokenJournal("a broken head");
  journal.Version = std::move(*version);
  journal.UpdateFolder = std::move(*updateFolder);
  journal.Program = std::move(*program);
  // Entries start after the five head lines and stop before the closing "end".
  for (std::size_t i = 5; i + 1 < lines.size(); ++i) {
    bool known = false;
    for (const EntryName& kind : entryNames) {
      if (auto path = field(lines[i], kind.Name)) {
        if (path->empty()) return brokenJournal("an empty name");
        journal.Entries.push_back({kind.What, std::move(*path)});
        known = true;
        break;
      }
    }
    if (!known) return brokenJournal("an unknown line");
  }
  return journal;
}

// A missing journal is a success with an empty optional; one that cannot be read or parsed is a
// failure. Callers depend on the difference: with no journal recoverInstall looks for a legacy
// backup, while on a broken one it touches nothing.
core::Expected<std::optional<InstallJournal>> readJournal(const std::string& programFolder) {
  const std::string path = platform::joinPathName(programFolder, journalName);
  if (platform::pathKind(path) == platform::PathKind::missing) {
    return std::optional<InstallJournal>();
  }
  auto text = platform::readFileUpTo(path, journalSizeLimit);
  if (!text) return core::fail(text.error());
  auto journal = parseJournal(*text);
  if (!journal) return core::fail(journal.error());
  return std::optional<InstallJournal>(std::move(*journal));
}

// The file is replaced whole, so a reader after a cut finds the earlier state or the new one, not
// a mixture.
core::Status writeJournal(const std::string& programFolder, const InstallJournal& journal) {
  return platform::replaceWholeFile(programFolder, journalName, journalText(journal));
}

core::Status removeJournal(const std::string& programFolder) {
  if (core::Status removed =
          platform::removeWithContents(platform::joinPathName(programFolder, journalName));
      !removed) {
    return removed;
  }
  return platform::flushFolder(programFolder);
}

// Does not wait. An empty optional means that someone else holds the lock, and callers try again
// or step back; a failure means that the lock file itself could not be used.
core::Expected<std::optional<platform::FileLock>> takeInstallLock(
    const std::string& programFolder) {
  return platform::FileLock::tryTake(platform::joinPathName(programFolder, installLockName),
                                     platform::FileLock::Mode::exclusive);
}

// Compares the package with the folder as it is now and lists what the swap has to do. A folder
// that exists already gets no entry, so an undo does not try to remove it.
core::Expected<std::vector<InstallEntry>> plannedEntries(const std::string& packageFolder,
                                                         const std::string& programFolder,
                                                         const std::string& program,
                                                         const std::string& startScript) {
  auto items = listPackage(packageFolder);
  if (!items) return core::fail(items.error());
  std::vector<InstallEntry> entries;
  for (const PackageItem& item : *items) {
    const platform::PathKind there = platform::pathKind(under(programFolder, item.Path));
    if (there == platform::PathKind::missing) {
      entries.push_back(
          {item.IsFolder ? InstallEntry::Kind::addFolder : InstallEntry::Kind::addFile, item.Path});
    } else if (item.IsFolder ? there != platform::PathKind::folder
                             : there != platform::PathKind::file) {
      // Refused while planning, before the journal or any file has been touched: a folder cannot
      // be swapped for a file, or the other way round.
      return core::fail("更新包中的 " + item.Path + " 与插件文件夹中的同名项类型不同");
    } else if (!item.IsFolder) {
      entries.push_back({InstallEntry::Kind::replaceFile, item.Path});
    }
  }
  // The program that runs the folder, then its start script, go last; both lie at the top, in
  // the folder itself.
  auto rank = [&](const InstallEntry& entry) {
    return entry.Path == startScript ? 2 : entry.Path == program ? 1 : 0;
  };
  // Must be stable: entries of equal rank keep the package's order, in which a folder comes before
  // its files.
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const InstallEntry& a, const InstallEntry& b) { return rank(a) < rank(b); });
  return entries;
}

// On success the backup folder and a journal in state swapped remain, and the caller must go on to
// completeInstall or rollBackInstall. On failure the swap is undone as far as possible, and the
// lists are made afresh when the caller tries again.
core::Status installPackage(const std::string& packageFolder, const std::string& programFolder,
                            const std::string& version, const std::string& updateFolder,
                            const std::string& program, const std::string& startScript,
                            const StepHook& afterStep) {
  const std::string staging = platform::joinPathName(programFolder, stagingFolderName);
  const std::string backup = platform::joinPathName(programFolder, backupFolderName);
  auto items = listPackage(packageFolder);
  if (!items) return core::fail(items.error());
  auto entries = plannedEntries(packageFolder, programFolder, program, startScript);
  if (!entries) return core::fail(entries.error());
  // Also true when the package adds the program instead of replacing it; what counts is that an
  // entry carries its name, since recoverInstall looks for that name in the staging folder.
  bool replacesProgram = false;
  for (const InstallEntry& entry : *entries)
    replacesProgram = replacesProgram || entry.Path == program;

  // 1. The staging folder, each file's data flushed, then the folders' names.
  InstallJournal journal{InstallState::staging, version, updateFolder,
                         replacesProgram ? program : std::string(), std::move(*entries)};
  // Written before the staging folder exists, so that a cut while copying finds a journal that
  // says to drop the copies and still names the update's folder.
  if (core::Status journaled = writeJournal(programFolder, journal); !journaled) return journaled;
  step(afterStep);
  // Leftovers of an earlier try must go: a stray file here would look to undoSwap like one that
  // has not been swapped yet.
  if (core::Status cleared = platform::removeWithContents(staging); !cleared) return cleared;
  core::Status staged = platform::makeFolders(staging);
  std::set<std::string> stagedFolders{staging};
  for (const PackageItem& item : *items) {
    if (!staged) break;
    const std::string to = under(staging, item.Path);
    staged = item.IsFolder ? platform::makeFolders(to)
                           : platform::copyFile(under(packageFolder, item.Path), to);
    stagedFolders.insert(item.IsFolder ? to : under(staging, parentOf(item.Path)));
    step(afterStep);
  }
  for (const std::string& folder : stagedFolders) {
    if (staged) staged = platform::flushFolder(folder);
  }
  // The program's own files are still untouched here, so dropping the copies and the journal is
  // enough. runHandOver writes a new journal naming the update's folder once its last try has
  // failed.
  if (!staged) {
    static_cast<void>(platform::removeWithContents(staging));
    static_cast<void>(removeJournal(programFolder));
    return staged;
  }
  step(afterStep);

  // 2. The journal first: from now on a cut is undone.
  journal.State = InstallState::swapping;
  // The staged data and names were flushed before this point, because from this state on recovery
  // draws its conclusions from what the staging folder holds.
  if (core::Status journaled = writeJournal(programFolder, journal); !journaled) {
    static_cast<void>(platform::removeWithContents(staging));
    static_cast<void>(removeJournal(programFolder));
    return journaled;
  }
  step(afterStep);

  // Returns the reason for the undo when the undo succeeds. When it fails, that failure takes the
  // reason's place and the journal stays. undoSwap looks at the entries and not at the state, so
  // this also serves after the state has been set to swapped below.
  auto undo = [&](const core::Status& why) -> core::Status {
    if (core::Status undone = undoSwap(programFolder, journal, afterStep); !undone) return undone;
    static_cast<void>(removeJournal(programFolder));
    return why;
  };
  core::Status swapped = platform::makeFolders(backup);
  // Folders whose names change during the swap. They are flushed once after the loop, as a set, so
  // that a folder with many files is not flushed for each of them.
  std::set<std::string> touched{programFolder, backup};
  for (const InstallEntry& entry : journal.Entries) {
    if (!swapped) break;
    const std::string target = under(programFolder, entry.Path);
    const std::string parent = parentOf(entry.Path);
    touched.insert(under(programFolder, parent));
    if (entry.What == InstallEntry::Kind::addFolder) {
      swapped = platform::makeFolders(target);
    } else {
      if (entry.What == InstallEntry::Kind::replaceFile) {
        swapped = platform::makeFolders(under(backup, parent));
        // Linking or copying leaves the old file at its own path, so the target still names a file
        // until the rename puts the new one there.
        if (swapped) swapped = platform::linkOrCopyFile(target, under(backup, entry.Path));
        // The old file's second name is on the disk before its first one is given away.
        if (swapped) swapped = platform::flushFolder(under(backup, parent));
        touched.insert(under(backup, parent));
        step(afterStep);
      }
      // Skipped if the backup failed. The staged file then stays where it is, which tells undoSwap
      // to leave the target alone.
      if (swapped) swapped = platform::replaceFile(under(staging, entry.Path), target);
    }
    step(afterStep);
  }
  for (const std::string& folder : touched) {
    if (swapped) swapped = platform::flushFolder(folder);
  }
  if (!swapped) return undo(swapped);

  // 3. Nothing counts as placed that is not the package's, byte for byte.
  for (const PackageItem& item : *items) {
    if (item.IsFolder) continue;
    // Compared with the unpacked package, since the staged copies have been renamed away by now.
    if (core::Status same =
            sameBytes(under(packageFolder, item.Path), under(programFolder, item.Path), item.Path);
        !same) {
      return undo(same);
    }
  }
  // The turning point for recovery: with this on disk a cut leads to finishing the update, no
  // longer to undoing it.
  journal.State = InstallState::swapped;
  if (core::Status journaled = writeJournal(programFolder, journal); !journaled) {
    return undo(journaled);
  }
  step(afterStep);
  return {};
}

core::Status completeInstall(const std::string& programFolder, InstallJournal journal,
                             const StepHook& afterStep) {
  return finishForwards(programFolder, std::move(journal), afterStep);
}

core::Status rollBackInstall(const std::string& programFolder, InstallJournal journal,
                             const StepHook& afterStep) {
  // The state must change before any file moves back. Left at swapped, a cut would make
  // recoverInstall complete the version being rejected; swapping would not do either, since the
  // program is no longer staged and the swap would be rolled forward.
  if (journal.State != InstallState::rollingBack) {
    journal.State = InstallState::rollingBack;
    if (core::Status journaled = writeJournal(programFolder, journal); !journaled) {
      return journaled;
    }
    step(afterStep);
  }
  if (core::Status undone = undoSwap(programFolder, journal, afterStep); !undone) return undone;
  // The journal is kept, marked done, because it still names the update's folder for
  // finishInstall.
  journal.State = InstallState::done;
  return writeJournal(programFolder, journal);
}

// The folder goes before the journal, since the journal is what names it. If the folder cannot be
// removed, the journal stays for a later try.
void finishInstall(const std::string& programFolder, const InstallJournal& journal) {
  if (!journal.UpdateFolder.empty() &&
      platform::pathKind(journal.UpdateFolder) != platform::PathKind::missing &&
      !platform::removeWithContents(journal.UpdateFolder)) {
    return;  // its program still runs: the next start or update removes it
  }
  static_cast<void>(removeJournal(programFolder));
}

// Brings the folder to a whole state according to its journal. The answer says what is worth a
// line in update.log: dropping staged copies counts as nothingToDo, because the old files had not
// been touched.
core::Expected<Recovery> recoverInstall(const std::string& programFolder, const StepHook& afterStep,
                                        bool* programRestored) {
  auto journal = readJournal(programFolder);
  if (!journal) return core::fail(journal.error());
  Recovery what = Recovery::nothingToDo;
  if (!journal->has_value()) {
    if (platform::isFolder(platform::joinPathName(programFolder, backupFolderName))) {
      if (core::Status restored = restoreLegacyBackup(programFolder); !restored) {
        return core::fail(restored.error());
      }
      what = Recovery::legacyRestored;
    }
    // Without a journal these folders belong to no update in progress. A failure to remove them is
    // ignored, as they do not affect the files in use.
    for (const char* name : {stagingFolderName, retiredFolderName}) {
      static_cast<void>(platform::removeWithContents(platform::joinPathName(programFolder, name)));
    }
    return what;
  }
  InstallJournal found = std::move(**journal);
  switch (found.State) {
    case InstallState::handingOver:
    case InstallState::staging:
      // The swap had not begun in either state, so the program folder still holds its old files
      // and what was prepared can go.
      for (const char* name : {stagingFolderName, backupFolderName}) {
        if (core::Status removed =
                platform::removeWithContents(platform::joinPathName(programFolder, name));
            !removed) {
          return core::fail(removed.error());
        }
      }
      found.State = InstallState::done;
      break;
    case InstallState::swapping:
      // An empty Program gives no sign of how far the swap came, so such a swap is undone.
      // Otherwise the program's absence from the staging folder means that it was renamed into
      // place, after all entries but the start script.
      if (!found.Program.empty() &&
          platform::pathKind(under(platform::joinPathName(programFolder, stagingFolderName),
                                   found.Program)) == platform::PathKind::missing) {
        if (core::Status forwards = rollForward(programFolder, found, afterStep); !forwards) {
          return core::fail(forwards.error());
        }
        if (core::Status completed = finishForwards(programFolder, found, afterStep); !completed) {
          return core::fail(completed.error());
        }
        found.State = InstallState::done;
        what = Recovery::completed;
        break;
      }
      // The new program is still staged or is not part of the package: the old files go back, just
      // as for a rollback that was cut.
      [[fallthrough]];
    case InstallState::rollingBack:
      if (core::Status undone = undoSwap(programFolder, found, afterStep, programRestored);
          !undone) {
        return core::fail(undone.error());
      }
      found.State = InstallState::done;
      // Recorded before finishInstall, which may have to leave the journal behind: a later start
      // must then find done and not undo a second time.
      if (core::Status journaled = writeJournal(programFolder, found); !journaled) {
        return core::fail(journaled.error());
      }
      what = Recovery::undone;
      break;
    case InstallState::swapped:
      if (core::Status completed = finishForwards(programFolder, found, afterStep); !completed) {
        return core::fail(completed.error());
      }
      // finishForwards changed its own copy of the journal, so this one is brought into line.
      found.State = InstallState::done;
      what = Recovery::completed;
      break;
    // The files are settled; what may be left is the update's folder, which finishInstall tries
    // again.
    case InstallState::done: break;
  }
  finishInstall(programFolder, found);
  return what;
}

}  // namespace update
