// What an output file does the same on both systems: moving the ownership of the handle, closing
// at the end, and the whole-file write. Opening, writing and closing are each system's own
// (output_file_posix.cpp, output_file_win32.cpp).
#include "platform/output_file.h"

#include <utility>

namespace platform {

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

}  // namespace platform
