#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/system_error_text.h"

namespace platform {
namespace {

int descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

bool noDataWithoutWaiting(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

Expected<std::int64_t> fileSize(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return lastSystemFailure("stat", path);
  return static_cast<std::int64_t>(status.st_size);
}

Expected<ReadOnlyFile> ReadOnlyFile::open(const std::string& path) {
  // O_NONBLOCK: opening a named pipe without a writer would otherwise wait for one.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return lastSystemFailure("open", path);
  return ReadOnlyFile(fd);
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : handle_(other.handle_) {
  other.handle_ = -1;
}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) ::close(descriptor(handle_));
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (handle_ >= 0) ::close(descriptor(handle_));
}

std::size_t ReadOnlyFile::readAt(std::int64_t offset, char* buffer, std::size_t length) {
  std::size_t obtained = 0;
  off_t position = static_cast<off_t>(std::max<std::int64_t>(offset, 0));
  while (obtained < length) {
    const ssize_t n = ::pread(descriptor(handle_), buffer + obtained, length - obtained, position);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of file, a read error, or no data without waiting
    obtained += static_cast<std::size_t>(n);
    position += n;
  }
  return obtained;
}

Expected<std::string> readFileUpTo(const std::string& path, std::size_t limit) {
  Expected<ReadOnlyFile> file = ReadOnlyFile::open(path);
  if (!file) return Failure{file.error()};
  const int fd = descriptor(file->handle_);

  // The size sizes the buffer, one byte more so that the end of the file is seen without growing
  // it; it is only a hint: the file may have changed since, and pipes and devices report 0.
  struct stat status;
  std::size_t expected = 0;
  if (::fstat(fd, &status) == 0 && status.st_size > 0) {
    expected = std::min(static_cast<std::size_t>(status.st_size), limit);
  }
  std::string content(std::min(expected + 1, limit), '\0');
  std::size_t obtained = 0;
  for (;;) {
    if (obtained == content.size()) {
      if (obtained == limit) break;
      content.resize(std::min(limit, std::max(2 * obtained, obtained + 65536)));
    }
    const ssize_t n = ::read(fd, content.data() + obtained, content.size() - obtained);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      if (noDataWithoutWaiting(errno)) break;
      return lastSystemFailure("read", path);
    }
    obtained += static_cast<std::size_t>(n);
  }
  content.resize(obtained);
  return content;
}

}  // namespace platform
