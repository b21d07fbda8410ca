// Files and folders on disk: reading a file (its size, positioned reads, the whole file up to a
// cap), writing one from the start, folder trees (made with their parents, tested for, removed
// with their contents), whether a folder takes new files, and the system's temporary folder and
// the service's working folder.
// Paths are UTF-8 (the Windows side converts them at the system call). Failures read
// "<op> <path>: <reason>" (system_error_text.h).
//
// Reading never waits for data and never runs without end: files are opened without blocking,
// so a named pipe or a device reads what is there at once (a pipe without data reads as empty),
// and the whole-file read stops at its cap however much the file offers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/expected.h"

namespace platform {

// Reading.

// The size in bytes of the file at path, following links to their target. Failure: "stat ...".
core::Expected<std::int64_t> fileSize(const std::string& path);

// A file opened for reading; closed by the destructor (a failure to close is ignored). Move-only.
// Not for use by two threads at once.
class ReadOnlyFile {
 public:
  // Opens the file read-only and without blocking. Failure: "open ...".
  static core::Expected<ReadOnlyFile> open(const std::string& path);

  ReadOnlyFile(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile();

  // The size in bytes of the open file, from the handle: no second lookup of the path (under
  // Wine every open is a round trip to its server). Failure: "stat <path>: <reason>", path being
  // only the name the failure gives.
  core::Expected<std::int64_t> size(const std::string& path);

  // Reads up to length bytes at offset (an offset below 0 reads at 0) into buffer and returns the
  // number of bytes obtained before the end of the file, a read error, or the moment no more data
  // is available without waiting. The end, the error and the wait are not reported.
  std::size_t readAt(std::int64_t offset, char* buffer, std::size_t length);

 private:
  explicit ReadOnlyFile(std::intptr_t handle) : handle_(handle) {}
  friend core::Expected<std::string> readFileUpTo(const std::string& path, std::size_t limit);

  // The system's half (files_posix.cpp, files_win32.cpp); the loops around it are shared
  // (files.cpp).
  static void closeHandle(std::intptr_t handle);
  // One positioned read of up to length bytes: the count obtained, 0 at the end of the file, on
  // a read error or when no data is available without waiting.
  std::size_t readOnceAt(std::int64_t position, char* buffer, std::size_t length);
  // The size the file reports, only a hint for sizing a buffer: 0 when unknown (pipes, devices).
  std::size_t sizeHint();
  // One read at the current position: the count obtained, 0 at the end of the file or when no
  // data is available without waiting. Failure: "read <path>: <reason>".
  core::Expected<std::size_t> readOnce(const std::string& path, char* buffer, std::size_t length);

  std::intptr_t handle_;  // a file descriptor on POSIX, a HANDLE on Windows; -1 when none
};

// The content of the file at path, at most limit bytes of it: the read stops at the end of the
// file, at limit bytes, or when no more data is available without waiting. Failure: "open ..."
// or "read ..." (a read error after some bytes is a failure too).
core::Expected<std::string> readFileUpTo(const std::string& path, std::size_t limit);

// Writing.

// A file being written from the start: created or truncated, written in pieces, closed once.
// Owns the open file; the destructor closes it if close() was not called (a failure there is
// not reported: call close() to learn of it). Not copyable; one thread at a time.
class OutputFile {
 public:
  // Opens `path` for writing, creating it with `mode` (octal permission bits, less the umask on
  // POSIX; on Windows only the owner's write bit counts: without it the file is read-only) or
  // truncating an existing file. Fails with "open <path>: <reason>".
  static core::Expected<OutputFile> create(const std::string& path, unsigned mode);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Writes all of `data`; fails with "write <path>: <reason>" (a full disk, for instance).
  core::Status write(std::string_view data);

  // Closes the file; fails with "close <path>: <reason>". Only the first call closes.
  core::Status close();

  const std::string& path() const { return path_; }

 private:
  OutputFile(std::string path, std::intptr_t handle) : path_(std::move(path)), handle_(handle) {}

  std::string path_;
  // A file descriptor on POSIX, a HANDLE value on Windows; -1 once closed.
  std::intptr_t handle_ = -1;
};

// Writes `text` to `path` (created or truncated with `mode`) and closes it.
core::Status writeWholeFile(const std::string& path, std::string_view text, unsigned mode);

// Gives the file `name` in `folder` the content `text` (mode 0644) so that a power cut leaves the
// old content or the new one, never a part: written beside it as `name` + ".new", flushed,
// renamed over it (replaceFile), the folder flushed.
core::Status replaceWholeFile(const std::string& folder, const std::string& name,
                              std::string_view text);

// Folders.

// Creates the folder and every missing parent, each with mode 0755 (before the umask). A folder
// that already exists is no error; anything else in the way is ("mkdir <path>: <reason>").
core::Status makeFolders(const std::string& path);

// True when the path exists and is a folder (links are followed); false when it is missing,
// cannot be examined or is something else.
bool isFolder(const std::string& path);

// Removes the path and, for a folder, everything in it; links are removed, never followed.
// A path that does not exist is no error.
core::Status removeWithContents(const std::string& path);

// Removes the folder if it is empty; a folder that holds anything stays. Failure: "rmdir ...".
core::Status removeEmptyFolder(const std::string& path);

// Whether new files can be put into `folder`: creates a file of a new name there (never one that
// exists), renames it and removes it, and answers true when all three work. Leaves nothing
// behind when they do.
bool isFolderWritable(const std::string& folder);

// Changes that must hold after a power cut. Each is durable once it returns: the data and the
// name are on the disk, not only in the system's cache.

// Flushes the file's data and size to the disk (fsync; FlushFileBuffers). Failure: "flush ...".
core::Status flushFile(const std::string& path);

// Flushes a folder's entries (names made, renamed or removed in it) to the disk: fsync of the
// folder on POSIX. On Windows a name change made with replaceFile is already written through,
// and there is nothing to do. Failure: "flush ...".
core::Status flushFolder(const std::string& path);

// Gives `from` the name `to` in one step, replacing what `to` names: at every instant `to` names
// either the old file or the new one, never nothing (rename; MoveFileExW with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, a read-only `to` made writable first).
// Both must be on one volume. Failure: "rename <from>: <reason>".
core::Status replaceFile(const std::string& from, const std::string& to);

// Makes `copy` a second name of the file `existing` (a hard link), or, where the volume has no
// such links (FAT, exFAT) or refuses one, a copy with its data and mode flushed to the disk,
// made under the name `copy` + ".part" and renamed once whole. `copy` must not exist. Failure:
// "link ..." / the copy's failure.
core::Status linkOrCopyFile(const std::string& existing, const std::string& copy);

// Copies the file `from` to `to` (created or truncated, with the mode of `from`), its data
// flushed to the disk before it returns. Failure: "open ...", "read ...", "write ...", "flush ...".
core::Status copyFile(const std::string& from, const std::string& to);

// What a path names, links not followed (a link counts as `other`).
enum class PathKind { missing, file, folder, other };
PathKind pathKind(const std::string& path);

// Bytes that the user may still write on the volume that holds `folder`. Failure: "statfs ...".
core::Expected<std::uint64_t> freeSpace(const std::string& folder);

// An advisory lock on a file, held until the object is destroyed or its process ends in any
// way (a kill, a power cut: the system releases it). Shared locks may be held by many
// processes at once, an exclusive one by one process and only while no shared one is held.
// The file is created when missing and never removed. Move-only.
class FileLock {
 public:
  enum class Mode { shared, exclusive };
  // Takes the lock without waiting: nullopt when another process holds a lock that conflicts.
  // Failure: "open <path>: <reason>" when the file cannot be opened.
  static core::Expected<std::optional<FileLock>> tryTake(const std::string& path, Mode mode);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = -1;  // a descriptor on POSIX, a HANDLE on Windows; -1 when none
};

// The system's temporary folder: %TEMP% on Windows; $TMPDIR, else /tmp, on POSIX. Read each
// time it is asked for (the value is not checked to exist).
std::string systemTemporaryFolder();

// Creates a new folder in `parent` whose name is `prefix` followed by a random part, and
// returns its path. On POSIX it is private to the user (mode 0700). Fails with
// "mkdir <parent>/<prefix>...: <reason>" when it cannot be created.
core::Expected<std::string> createTemporaryFolder(const std::string& parent,
                                                  const std::string& prefix);

// The current working folder, or nullopt when it cannot be read; the system's last error
// (errno / GetLastError) then tells why (see lastSystemFailure).
std::optional<std::string> workingFolder();

}  // namespace platform
