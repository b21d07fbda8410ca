// Reading files: the size of a file, a read-only handle with positioned reads, and a whole-file
// read with a cap. Paths are UTF-8 (the Windows side converts them at the system call). Failures
// read "<op> <path>: <reason>" with op "stat", "open" or "read" (system_error_text.h).
//
// Reading never waits for data and never runs without end: files are opened without blocking,
// so a named pipe or a device reads what is there at once (a pipe without data reads as empty),
// and the whole-file read stops at its cap however much the file offers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/expected.h"

namespace platform {

// The size in bytes of the file at path, following links to their target. Failure: "stat ...".
core::Expected<std::int64_t> fileSize(const std::string& path);

// A file opened for reading; closed by the destructor (a failure to close is ignored). Move-only.
// Not for use by two threads at once.
class ReadOnlyFile {
 public:
  // Opens the file read-only and without blocking. Failure: "open ...".
  static core::Expected<ReadOnlyFile> open(const std::string& path);

  ReadOnlyFile(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile();

  // The size in bytes of the open file, from the handle: no second lookup of the path (under
  // Wine every open is a round trip to its server). Failure: "stat <path>: <reason>", path being
  // only the name the failure gives.
  core::Expected<std::int64_t> size(const std::string& path);

  // Reads up to length bytes at offset (an offset below 0 reads at 0) into buffer and returns the
  // number of bytes obtained before the end of the file, a read error, or the moment no more data
  // is available without waiting. The end, the error and the wait are not reported.
  std::size_t readAt(std::int64_t offset, char* buffer, std::size_t length);

 private:
  explicit ReadOnlyFile(std::intptr_t handle) : handle_(handle) {}
  friend core::Expected<std::string> readFileUpTo(const std::string& path, std::size_t limit);

  // The system's half (file_read_posix.cpp, file_read_win32.cpp); the loops around it are shared
  // (file_read.cpp).
  static void closeHandle(std::intptr_t handle);
  // One positioned read of up to length bytes: the count obtained, 0 at the end of the file, on
  // a read error or when no data is available without waiting.
  std::size_t readOnceAt(std::int64_t position, char* buffer, std::size_t length);
  // The size the file reports, only a hint for sizing a buffer: 0 when unknown (pipes, devices).
  std::size_t sizeHint();
  // One read at the current position: the count obtained, 0 at the end of the file or when no
  // data is available without waiting. Failure: "read <path>: <reason>".
  core::Expected<std::size_t> readOnce(const std::string& path, char* buffer, std::size_t length);

  std::intptr_t handle_;  // a file descriptor on POSIX, a HANDLE on Windows; -1 when none
};

// The content of the file at path, at most limit bytes of it: the read stops at the end of the
// file, at limit bytes, or when no more data is available without waiting. Failure: "open ..."
// or "read ..." (a read error after some bytes is a failure too).
core::Expected<std::string> readFileUpTo(const std::string& path, std::size_t limit);

}  // namespace platform
