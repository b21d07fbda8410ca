// What reading and writing files do alike on both systems: the loops of reading around the one
// read call each system makes its own way, the ownership of an output file's handle, and the
// whole-file write. Opening, reading, writing and closing are each system's own (files_posix.cpp,
// files_win32.cpp).
#include "platform/files.h"

#include "platform/paths.h"

#include <algorithm>
#include <utility>

namespace platform {

FileLock::FileLock(FileLock&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    FileLock released(std::move(*this));
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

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

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, -1)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    static_cast<void>(close());  // replacing a file: a failure to close it is not reported
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

OutputFile::~OutputFile() { static_cast<void>(close()); }  // nobody is left to tell

core::Status writeWholeFile(const std::string& path, std::string_view text, unsigned mode) {
  auto file = OutputFile::create(path, mode);
  if (!file) return core::Failure{file.error()};
  if (core::Status written = file->write(text); !written) return written;
  return file->close();
}

core::Status replaceWholeFile(const std::string& folder, const std::string& name,
                              std::string_view text) {
  const std::string path = joinPathName(folder, name);
  const std::string written = path + ".new";
  if (core::Status put = writeWholeFile(written, text, 0644); !put) return put;
  if (core::Status flushed = flushFile(written); !flushed) return flushed;
  if (core::Status renamed = replaceFile(written, path); !renamed) return renamed;
  return flushFolder(folder);
}

}  // namespace platform
