/*
 * Opens, writes and closes an output file through a Windows HANDLE, which is stored as an integer
 * in handle_ so that the class looks the same on both systems.
 */
#include "platform/output_file.h"

#include <algorithm>
#include <utility>

#include "platform/system_error_text.h"
#include "platform/wide_text_win32.h"

namespace platform {

namespace {

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

core::Expected<OutputFile> OutputFile::create(const std::string& path, unsigned mode) {
  // Windows keeps no permission bits; a file whose owner may not write it is made read-only.
  const DWORD attributes = (mode & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
  // While the file is open, others may read, rename or delete it, but a second writer is refused.
  const HANDLE handle =
      ::CreateFileW(widePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, CREATE_ALWAYS, attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return lastSystemFailure("open", path);
  return OutputFile(path, reinterpret_cast<std::intptr_t>(handle));
}

core::Status OutputFile::write(std::string_view data) {
  while (!data.empty()) {
    // WriteFile counts in 32 bits, so larger data goes in pieces of at most 1 GiB; 2.5 GiB takes
    // three calls.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(native(handle_), data.data(), chunk, &written, nullptr)) {
      return lastSystemFailure("write", path_);
    }
    data.remove_prefix(written);
  }
  return {};
}

core::Status OutputFile::close() {
  if (handle_ == -1) return {};
  // Cleared first, so a failed close is not tried again by the destructor.
  const HANDLE handle = native(std::exchange(handle_, -1));
  if (!::CloseHandle(handle)) return lastSystemFailure("close", path_);
  return {};
}

}  // namespace platform
