// The loops of reading that are the same on both systems, around one read call each system makes
// its own way (file_read_posix.cpp, file_read_win32.cpp).
#include "platform/file_read.h"

#include <algorithm>

namespace platform {

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : handle_(other.handle_) {
  other.handle_ = -1;
}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  if (this != &other) {
    if (handle_ != -1) closeHandle(handle_);
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (handle_ != -1) closeHandle(handle_);
}

std::size_t ReadOnlyFile::readAt(std::int64_t offset, char* buffer, std::size_t length) {
  std::size_t obtained = 0;
  std::int64_t position = std::max<std::int64_t>(offset, 0);
  while (obtained < length) {
    const std::size_t got = readOnceAt(position, buffer + obtained, length - obtained);
    if (got == 0) break;  // end of file, a read error, or no data without waiting
    obtained += got;
    position += static_cast<std::int64_t>(got);
  }
  return obtained;
}

core::Expected<std::string> readFileUpTo(const std::string& path, std::size_t limit) {
  core::Expected<ReadOnlyFile> file = ReadOnlyFile::open(path);
  if (!file) return core::Failure{file.error()};

  // The size sizes the buffer, one byte more so that the end of the file is seen without growing
  // it; it is only a hint: the file may have changed since, and pipes and devices report 0.
  const std::size_t expected = std::min(file->sizeHint(), limit);
  std::string content(std::min(expected + 1, limit), '\0');
  std::size_t obtained = 0;
  for (;;) {
    if (obtained == content.size()) {
      if (obtained == limit) break;
      content.resize(std::min(limit, std::max(2 * obtained, obtained + 65536)));
    }
    core::Expected<std::size_t> got =
        file->readOnce(path, content.data() + obtained, content.size() - obtained);
    if (!got) return core::Failure{got.error()};
    if (*got == 0) break;
    obtained += *got;
  }
  content.resize(obtained);
  return content;
}

}  // namespace platform
