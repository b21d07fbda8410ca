// A file being written from the start: created or truncated, written in pieces, closed once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/expected.h"

namespace platform {

// Owns the open file; the destructor closes it if close() was not called (a failure there is
// not reported: call close() to learn of it). Not copyable; one thread at a time.
class OutputFile {
 public:
  // Opens `path` for writing, creating it with `mode` (octal permission bits, less the umask on
  // POSIX; on Windows only the owner's write bit counts: without it the file is read-only) or
  // truncating an existing file. Fails with "open <path>: <reason>".
  static core::Expected<OutputFile> create(const std::string& path, unsigned mode);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Writes all of `data`; fails with "write <path>: <reason>" (a full disk, for instance).
  core::Status write(std::string_view data);

  // Closes the file; fails with "close <path>: <reason>". Only the first call closes.
  core::Status close();

  const std::string& path() const { return path_; }

 private:
  OutputFile(std::string path, std::intptr_t handle) : path_(std::move(path)), handle_(handle) {}

  std::string path_;
  std::intptr_t handle_ = -1;  // a file descriptor on POSIX, a HANDLE value on Windows; -1 once closed
};

// Writes `text` to `path` (created or truncated with `mode`) and closes it.
core::Status writeWholeFile(const std::string& path, std::string_view text, unsigned mode);

}  // namespace platform
