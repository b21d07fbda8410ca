// UTF-8 <-> UTF-16 at the Windows system call. Only the *_win32.cpp sources include this: the
// rest of the service speaks UTF-8 std::string and never sees a wide string.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace platform {

// The UTF-16 form of UTF-8 text; an invalid byte becomes U+FFFD.
std::wstring widen(std::string_view text);

// The UTF-8 form of UTF-16 text; a lone surrogate becomes U+FFFD.
std::string narrow(std::wstring_view text);

// A path ready for the wide file functions: widened, and given the "\\?\" prefix when it is an
// absolute drive or UNC path too long for the classic 260-character limit.
std::wstring widePath(std::string_view path);

// Owns a kernel handle; closes it on destruction. INVALID_HANDLE_VALUE and null both mean none.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ~ScopedHandle() {
    if (valid()) ::CloseHandle(handle_);
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace platform
