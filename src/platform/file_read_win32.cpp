#include "platform/file_read.h"

#include <algorithm>

#include "platform/system_error_text.h"
#include "platform/wide_text_win32.h"

namespace platform {
namespace {

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

constexpr DWORD shareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

constexpr DWORD largestRead = 1u << 30;

DWORD readLength(std::size_t length) {
  return static_cast<DWORD>(std::min<std::size_t>(length, largestRead));
}

}  // namespace

core::Expected<std::int64_t> fileSize(const std::string& path) {
  // Opening the file (only for its attributes, so a file locked by another program still
  // answers) follows symbolic links and junctions to their target, as the size must.
  // GetFileSizeEx, not GetFileInformationByHandle: that one also asks for the volume's serial
  // number, which under Wine is a request to its mount manager, another process.
  ScopedHandle file(::CreateFileW(widePath(path).c_str(), FILE_READ_ATTRIBUTES, shareEverything,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return lastSystemFailure("stat", path);
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(file.get(), &size)) return lastSystemFailure("stat", path);
  return static_cast<std::int64_t>(size.QuadPart);
}

core::Expected<ReadOnlyFile> ReadOnlyFile::open(const std::string& path) {
  const HANDLE handle = ::CreateFileW(widePath(path).c_str(), GENERIC_READ, shareEverything,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return lastSystemFailure("open", path);
  return ReadOnlyFile(reinterpret_cast<std::intptr_t>(handle));
}

core::Expected<std::int64_t> ReadOnlyFile::size(const std::string& path) {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(native(handle_), &size)) return lastSystemFailure("stat", path);
  return static_cast<std::int64_t>(size.QuadPart);
}

void ReadOnlyFile::closeHandle(std::intptr_t handle) { ::CloseHandle(native(handle)); }

std::size_t ReadOnlyFile::readOnceAt(std::int64_t position, char* buffer, std::size_t length) {
  // The position is set, then read from, rather than given in an OVERLAPPED: a read with an
  // OVERLAPPED may have to be reported to a completion port, and under Wine finding out is a
  // round trip to its server on every read. The handle is used by one thread at a time.
  LARGE_INTEGER at;
  at.QuadPart = position;
  if (!::SetFilePointerEx(native(handle_), at, nullptr, FILE_BEGIN)) return 0;
  DWORD obtained = 0;
  if (!::ReadFile(native(handle_), buffer, readLength(length), &obtained, nullptr)) return 0;
  return obtained;
}

std::size_t ReadOnlyFile::sizeHint() {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(native(handle_), &size) || size.QuadPart <= 0) return 0;
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(size.QuadPart), SIZE_MAX));
}

core::Expected<std::size_t> ReadOnlyFile::readOnce(const std::string& path, char* buffer,
                                             std::size_t length) {
  DWORD obtained = 0;
  if (!::ReadFile(native(handle_), buffer, readLength(length), &obtained, nullptr)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA) {
      return std::size_t{0};
    }
    return systemFailure("read", path, static_cast<long>(error));
  }
  return std::size_t{obtained};
}

}  // namespace platform
