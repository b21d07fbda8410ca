#include "platform/output_file.h"

#include <utility>

#include "platform/system_error_text.h"
#include "platform/wide_text_win32.h"

namespace platform {

namespace {

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

Expected<OutputFile> OutputFile::create(const std::string& path, unsigned mode) {
  // Windows keeps no permission bits; a file whose owner may not write it is made read-only.
  const DWORD attributes = (mode & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
  const HANDLE handle =
      ::CreateFileW(widePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, CREATE_ALWAYS, attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return lastSystemFailure("open", path);
  return OutputFile(path, reinterpret_cast<std::intptr_t>(handle));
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

Status OutputFile::write(std::string_view data) {
  while (!data.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(native(handle_), data.data(), chunk, &written, nullptr)) {
      return lastSystemFailure("write", path_);
    }
    data.remove_prefix(written);
  }
  return {};
}

Status OutputFile::close() {
  if (handle_ == -1) return {};
  const HANDLE handle = native(std::exchange(handle_, -1));
  if (!::CloseHandle(handle)) return lastSystemFailure("close", path_);
  return {};
}

Status writeWholeFile(const std::string& path, std::string_view text, unsigned mode) {
  auto file = OutputFile::create(path, mode);
  if (!file) return Failure{file.error()};
  if (Status written = file->write(text); !written) return written;
  return file->close();
}

}  // namespace platform
