#include "platform/file_read.h"

#include <algorithm>

#include "platform/system_error_text.h"
#include "platform/wide_text_win32.h"

namespace platform {
namespace {

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

constexpr DWORD shareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// One ReadFile at offset; the handle is synchronous, so the OVERLAPPED only carries the offset.
bool readOnce(HANDLE handle, std::int64_t offset, char* buffer, DWORD length, DWORD& obtained) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  obtained = 0;
  return ::ReadFile(handle, buffer, length, &obtained, &at) != 0;
}

constexpr DWORD largestRead = 1u << 30;

}  // namespace

Expected<std::int64_t> fileSize(const std::string& path) {
  // Opening the file (only for its attributes, so a file locked by another program still
  // answers) follows symbolic links and junctions to their target, as the size must.
  ScopedHandle file(::CreateFileW(widePath(path).c_str(), FILE_READ_ATTRIBUTES, shareEverything,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return lastSystemFailure("stat", path);
  BY_HANDLE_FILE_INFORMATION information;
  if (!::GetFileInformationByHandle(file.get(), &information)) return lastSystemFailure("stat", path);
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) |
                                   information.nFileSizeLow);
}

Expected<ReadOnlyFile> ReadOnlyFile::open(const std::string& path) {
  const HANDLE handle = ::CreateFileW(widePath(path).c_str(), GENERIC_READ, shareEverything,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return lastSystemFailure("open", path);
  return ReadOnlyFile(reinterpret_cast<std::intptr_t>(handle));
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : handle_(other.handle_) {
  other.handle_ = -1;
}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  if (this != &other) {
    if (handle_ != -1) ::CloseHandle(native(handle_));
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (handle_ != -1) ::CloseHandle(native(handle_));
}

std::size_t ReadOnlyFile::readAt(std::int64_t offset, char* buffer, std::size_t length) {
  std::size_t obtained = 0;
  std::int64_t position = std::max<std::int64_t>(offset, 0);
  while (obtained < length) {
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(length - obtained, largestRead));
    DWORD got = 0;
    if (!readOnce(native(handle_), position, buffer + obtained, asked, got) || got == 0) break;
    obtained += got;
    position += got;
  }
  return obtained;
}

Expected<std::string> readFileUpTo(const std::string& path, std::size_t limit) {
  Expected<ReadOnlyFile> file = ReadOnlyFile::open(path);
  if (!file) return Failure{file.error()};
  const HANDLE handle = native(file->handle_);

  // The size only sizes the buffer (one byte more, to see the end without growing it).
  LARGE_INTEGER size;
  std::size_t expected = 0;
  if (::GetFileSizeEx(handle, &size) && size.QuadPart > 0) {
    expected = static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(size.QuadPart), limit));
  }
  std::string content(std::min(expected + 1, limit), '\0');
  std::size_t obtained = 0;
  for (;;) {
    if (obtained == content.size()) {
      if (obtained == limit) break;
      content.resize(std::min(limit, std::max(2 * obtained, obtained + 65536)));
    }
    const DWORD asked =
        static_cast<DWORD>(std::min<std::size_t>(content.size() - obtained, largestRead));
    DWORD got = 0;
    if (!::ReadFile(handle, content.data() + obtained, asked, &got, nullptr)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA) break;
      return systemFailure("read", path, static_cast<long>(error));
    }
    if (got == 0) break;
    obtained += got;
  }
  content.resize(obtained);
  return content;
}

}  // namespace platform
