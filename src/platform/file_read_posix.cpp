/*
 * Makes the POSIX calls behind file sizes and ReadOnlyFile, whose handle holds the descriptor.
 * Positioned reads use pread and leave the file offset alone, while readOnce advances it, so
 * successive calls continue where the last one stopped. Opening and both kinds of read start again
 * when a signal interrupts them.
 */
#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system_error_text.h"

namespace platform {
namespace {

int descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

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
    // O_NOCTTY keeps a terminal opened here from becoming the controlling one; O_CLOEXEC closes
    // the descriptor on exec, so child programs don't inherit it.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return lastSystemFailure("open", path);
  return ReadOnlyFile(fd);
}

core::Expected<std::int64_t> ReadOnlyFile::size(const std::string& path) {
  struct stat status;
  if (::fstat(descriptor(handle_), &status) != 0) return lastSystemFailure("stat", path);
  return static_cast<std::int64_t>(status.st_size);
}

void ReadOnlyFile::closeHandle(std::intptr_t handle) { ::close(descriptor(handle)); }

std::size_t ReadOnlyFile::readOnceAt(std::int64_t position, char* buffer, std::size_t length) {
  for (;;) {
    const ssize_t n = ::pread(descriptor(handle_), buffer, length, static_cast<off_t>(position));
    if (n < 0 && errno == EINTR) continue;
    // An error also becomes 0, which ends the loop in readAt; a short count makes it ask again
    // further on.
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
}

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
    // A pipe that is empty but still has a writer fails with EAGAIN; that counts as no data, not
    // as a failure.
    if (noDataWithoutWaiting(errno)) return std::size_t{0};
    return lastSystemFailure("read", path);
  }
}

}  // namespace platform
