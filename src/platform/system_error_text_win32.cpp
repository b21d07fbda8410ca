#include "platform/system_error_text.h"

#include <string>

#include "platform/wide_text_win32.h"

namespace platform {

std::string systemErrorReason(long code) {
  wchar_t* message = nullptr;
  // Language 0: the user's own language, as every other program on the machine speaks to them.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  if (length == 0 || message == nullptr) {
    return "error " + std::to_string(static_cast<unsigned long>(code));
  }
  std::wstring_view text(message, length);
  // System messages end in "\r\n" (some in ".\r\n"); the line end is not part of the reason.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.remove_suffix(1);
  }
  std::string reason = narrow(text);
  ::LocalFree(message);
  return reason;
}

core::Failure lastSystemFailure(std::string_view op, std::string_view path) {
  return systemFailure(op, path, static_cast<long>(::GetLastError()));
}

}  // namespace platform
