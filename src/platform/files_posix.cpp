/*
 * Does file and folder work through POSIX calls: reading, writing, locking, copying, flushing,
 * creating and removing. Operations that can fail return a value built from a short operation
 * name, the path and the errno, while yes-or-no questions fold a failure into their answer.
 * OutputFile and FileLock keep their descriptor in handle_, where -1 means that nothing is held.
 * The larger operations build on the smaller ones: linkOrCopyFile falls back to copyFile, which
 * flushes the new file before replaceFile renames it into place.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/system_error_text.h"

namespace platform {

namespace {

int descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

// POSIX lets these two errors have different values, so both are tested.
bool noDataWithoutWaiting(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

core::Expected<std::int64_t> fileSize(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return lastSystemFailure("stat", path);
  return static_cast<std::int64_t>(status.st_size);
}

core::Expected<ReadOnlyFile> ReadOnlyFile::open(const std::string& path) {
  // O_NONBLOCK: opening a named pipe without a writer would otherwise wait for one.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return lastSystemFailure("open", path);
  return ReadOnlyFile(fd);
}

// Asks the open descriptor, so the answer holds even if the name now leads to another file. The
// path serves only the failure text.
core::Expected<std::int64_t> ReadOnlyFile::size(const std::string& path) {
  struct stat status;
  if (::fstat(descriptor(handle_), &status) != 0) return lastSystemFailure("stat", path);
  return static_cast<std::int64_t>(status.st_size);
}

void ReadOnlyFile::closeHandle(std::intptr_t handle) { ::close(descriptor(handle)); }

// pread leaves the file offset alone, so these reads do not disturb the sequence of readOnce. Zero
// means end of file or any error except EINTR, and fewer bytes than asked for may arrive.
std::size_t ReadOnlyFile::readOnceAt(std::int64_t position, char* buffer, std::size_t length) {
  for (;;) {
    const ssize_t n = ::pread(descriptor(handle_), buffer, length, static_cast<off_t>(position));
    if (n < 0 && errno == EINTR) continue;
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
}

// Zero means that no useful size is known, as for a pipe, and does not prove that there is nothing
// to read.
std::size_t ReadOnlyFile::sizeHint() {
  struct stat status;
  if (::fstat(descriptor(handle_), &status) != 0 || status.st_size <= 0) return 0;
  return static_cast<std::size_t>(status.st_size);
}

core::Expected<std::size_t> ReadOnlyFile::readOnce(const std::string& path, char* buffer,
                                                   std::size_t length) {
  for (;;) {
    const ssize_t n = ::read(descriptor(handle_), buffer, length);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    // The descriptor is non-blocking, so a pipe whose writer has sent nothing yet lands here and
    // gives zero, just as end of file does.
    if (noDataWithoutWaiting(errno)) return std::size_t{0};
    return lastSystemFailure("read", path);
  }
}

core::Expected<OutputFile> OutputFile::create(const std::string& path, unsigned mode) {
  // The mask drops file type bits, so 0100644 becomes 0644. The mode matters only when the file is
  // created, and the umask still applies; an existing file is emptied and keeps its mode.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                        static_cast<mode_t>(mode & 07777));
  if (fd < 0) return lastSystemFailure("open", path);
  return OutputFile(path, fd);
}

core::Status OutputFile::write(std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(static_cast<int>(handle_), data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return lastSystemFailure("write", path_);
    }
    // A write may take only part of the data: if 4 of 10 bytes go out, the next round sends the
    // other 6. After a failure the earlier bytes stay in the file.
    data.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

core::Status OutputFile::close() {
  if (handle_ < 0) return {};
  // The handle is given up before the close, so a second call returns success and cannot close a
  // descriptor number that has since been reused.
  const int fd = static_cast<int>(std::exchange(handle_, -1));
  // No retry on EINTR: on Linux the descriptor is released either way.
  if (::close(fd) != 0) return lastSystemFailure("close", path_);
  return {};
}

core::Status makeFolders(const std::string& path) {
  if (path.empty()) return systemFailure("mkdir", path, ENOENT);
  // Walk down from the first missing ancestor; mkdir itself says what is in the way.
  size_t end = 0;
  while (end != std::string::npos) {
    // Searching from end + 1 steps over a leading slash: "/a/b" gives "/a", then "/a/b" when no
    // slash is left and end becomes npos. Each `continue` below goes back to the loop condition,
    // which ends the walk there.
    end = path.find('/', end + 1);
    const std::string prefix = path.substr(0, end);
    if (prefix.empty()) continue;
    if (::mkdir(prefix.c_str(), 0755) == 0) continue;
    // An existing folder is fine whatever mkdir says about it (EEXIST, or EACCES/EROFS for an
    // ancestor the user may not write to).
    const int error = errno;
    if (isFolder(prefix)) continue;
    // EEXIST here means that something other than a folder holds the name, so it is reported as
    // ENOTDIR. The errno was saved first because isFolder makes a system call of its own.
    return systemFailure("mkdir", prefix, error == EEXIST ? ENOTDIR : error);
  }
  return {};
}

// Follows symbolic links, so a link to a folder counts, unlike in pathKind. Any stat failure gives
// false.
bool isFolder(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

core::Status removeWithContents(const std::string& path) {
  std::error_code error;
  // A path that does not exist is not an error, and a symbolic link is removed without touching
  // its target.
  std::filesystem::remove_all(path, error);
  if (error) return systemFailure("remove", path, error.value());
  return {};
}

core::Status removeEmptyFolder(const std::string& path) {
  if (::rmdir(path.c_str()) != 0) return lastSystemFailure("rmdir", path);
  return {};
}

// Finds out by trying: a file must be created, renamed and deleted for the answer to be true. The
// process id keeps simultaneous checks by different processes apart, and O_EXCL makes an existing
// file of that name count as a failure.
bool isFolderWritable(const std::string& folder) {
  const std::string prefix =
      joinPathName(folder, ".morvane-write-check-" + std::to_string(currentProcessId()));
  const std::string created = prefix + "-a";
  const std::string renamed = prefix + "-b";
  const int file = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool writable = file >= 0;
  if (file >= 0) ::close(file);
  if (writable && ::rename(created.c_str(), renamed.c_str()) != 0) {
    writable = false;
    ::unlink(created.c_str());
  }
  if (writable && ::unlink(renamed.c_str()) != 0) writable = false;
  return writable;
}

namespace {

core::Status flushDescriptorOf(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return lastSystemFailure("flush", path);
  const int flushed = ::fsync(fd);
  // Saved before close, which may overwrite errno.
  const int error = errno;
  ::close(fd);
  // A folder on a file system that cannot flush one (EINVAL) has nothing more to give.
  if (flushed != 0 && !(error == EINVAL && (flags & O_DIRECTORY) != 0)) {
    return systemFailure("flush", path, error);
  }
  return {};
}

}  // namespace

core::Status flushFile(const std::string& path) { return flushDescriptorOf(path, O_RDONLY); }

// Flushing a file need not make its name durable; after a create or rename, the folder holding the
// name has to be flushed too.
core::Status flushFolder(const std::string& path) {
  return flushDescriptorOf(path, O_RDONLY | O_DIRECTORY);
}

core::Status replaceFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return lastSystemFailure("rename", from);
  return {};
}

core::Status linkOrCopyFile(const std::string& existing, const std::string& copy) {
  if (::link(existing.c_str(), copy.c_str()) == 0) return {};
  // An existing `copy` is never overwritten by this step. Other link failures, such as the two
  // paths being on different file systems, lead to a real copy.
  if (errno == EEXIST) return lastSystemFailure("link", copy);
  // Copied under another name and renamed when whole, so that `copy` never names a part.
  const std::string part = copy + ".part";
  if (core::Status copied = copyFile(existing, part); !copied) return copied;
  return replaceFile(part, copy);
}

core::Status copyFile(const std::string& from, const std::string& to) {
  const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return lastSystemFailure("open", from);
  // Closes its descriptor on every return path below. It must not be copied, or the descriptor
  // would be closed twice.
  struct Closer {
    int Fd;
    ~Closer() { ::close(Fd); }
  } closeSource{source};
  struct stat status;
  if (::fstat(source, &status) != 0) return lastSystemFailure("stat", from);
  const int target = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                            static_cast<mode_t>(status.st_mode & 07777));
  if (target < 0) return lastSystemFailure("open", to);
  Closer closeTarget{target};
  // The mode as the source has it, whatever the umask took from it at the open.
  if (::fchmod(target, status.st_mode & 07777) != 0) return lastSystemFailure("chmod", to);
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = ::read(source, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return lastSystemFailure("read", from);
    if (got == 0) break;
    // Writes until the whole block is out: with 65536 bytes read and 40000 written, the next write
    // starts at 40000 and asks for 25536. An interrupted write leaves `done` unchanged and is
    // repeated.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(target, buffer.data() + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return lastSystemFailure("write", to);
      done += put;
    }
  }
  // Success is reported only after the flush, so linkOrCopyFile does not rename a file whose data
  // is still waiting to be written.
  if (::fsync(target) != 0) return lastSystemFailure("flush", to);
  return {};
}

// lstat looks at the link itself, so a symbolic link is `other` whatever it points to. Any lstat
// failure reads as `missing`.
PathKind pathKind(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return PathKind::missing;
  if (S_ISREG(info.st_mode)) return PathKind::file;
  if (S_ISDIR(info.st_mode)) return PathKind::folder;
  return PathKind::other;
}

core::Expected<std::uint64_t> freeSpace(const std::string& folder) {
  struct statvfs info;
  if (::statvfs(folder.c_str(), &info) != 0) return lastSystemFailure("statfs", folder);
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Widening first keeps
  // the product in 64 bits: 2000000 blocks of 4096 bytes make 8192000000, too large for 32.
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

// Has three outcomes: a failure, an empty optional when another holder is in the way, or the lock.
// It does not wait for a holder to let go.
core::Expected<std::optional<FileLock>> FileLock::tryTake(const std::string& path, Mode mode) {
  // O_CLOEXEC matters for the lock as well: a descriptor inherited by a started program would keep
  // it held after this process closes its own.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return lastSystemFailure("open", path);
  // flock, not fcntl: its lock belongs to this open file, so that no other descriptor of the
  // same file that the process closes can drop it.
  int taken;
  do {
    taken = ::flock(fd, (mode == Mode::shared ? LOCK_SH : LOCK_EX) | LOCK_NB);
  } while (taken != 0 && errno == EINTR);
  if (taken != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return std::optional<FileLock>();
    return systemFailure("lock", path, error);
  }
  return std::optional<FileLock>(FileLock(fd));
}

FileLock::~FileLock() {
  // Closing the descriptor releases the lock; the file itself stays.
  if (handle_ != -1) ::close(static_cast<int>(handle_));
}

std::string systemTemporaryFolder() {
  std::string folder = environmentValue("TMPDIR");
  return folder.empty() ? std::string("/tmp") : folder;
}

core::Expected<std::string> createTemporaryFolder(const std::string& parent,
                                                  const std::string& prefix) {
  const std::string pattern = joinPathName(parent, prefix) + "XXXXXX";
  // mkdtemp replaces the six trailing X characters in place, so it needs a writable copy ending in
  // a null character.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkdtemp picks a name no one has and creates it with mode 0700.
  if (::mkdtemp(name.data()) == nullptr) return lastSystemFailure("mkdir", pattern);
  return std::string(name.data());
}

std::optional<std::string> workingFolder() {
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::char_traits<char>::length(buffer.c_str()));
      return buffer;
    }
    // ERANGE means that the buffer is too small. It doubles from 256 bytes, and the last size
    // tried is 2097152, since 1048576 does not yet exceed the limit.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace platform
