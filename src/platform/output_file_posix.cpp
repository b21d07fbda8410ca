/*
 * Opens, writes and closes an output file through a POSIX descriptor, which is kept in handle_
 * until close() takes it out.
 */
#include "platform/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/system_error_text.h"

namespace platform {

core::Expected<OutputFile> OutputFile::create(const std::string& path, unsigned mode) {
  // O_CLOEXEC keeps programs started later from inheriting the descriptor.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                        static_cast<mode_t>(mode & 07777));
  if (fd < 0) return lastSystemFailure("open", path);
  return OutputFile(path, fd);
}

core::Status OutputFile::write(std::string_view data) {
  while (!data.empty()) {
    // write may take only part of the data, so the loop goes on with the rest.
    const ssize_t written = ::write(static_cast<int>(handle_), data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return lastSystemFailure("write", path_);
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

core::Status OutputFile::close() {
  if (handle_ < 0) return {};
  // Cleared before closing, so that a later close() or the destructor cannot close a reused
  // descriptor number.
  const int fd = static_cast<int>(std::exchange(handle_, -1));
  // No retry on EINTR: on Linux the descriptor is released either way.
  if (::close(fd) != 0) return lastSystemFailure("close", path_);
  return {};
}

}  // namespace platform
