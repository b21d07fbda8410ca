#include "platform/standard_streams.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/wide_text_win32.h"

namespace platform {

namespace {

// A console gets UTF-16 through WriteConsoleW: byte writes go through the console's code page,
// which is rarely UTF-8, and the banner would come out garbled. Anything else (a pipe, a file)
// gets the UTF-8 bytes unchanged.
void writeText(DWORD which, std::string_view text) {
  const HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) return;
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode)) {
    std::wstring wide = widen(text);
    std::wstring_view rest = wide;
    while (!rest.empty()) {
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(rest.size(), 8192));
      DWORD written = 0;
      if (!::WriteConsoleW(handle, rest.data(), chunk, &written, nullptr) || written == 0) return;
      rest.remove_prefix(written);
    }
    return;
  }
  while (!text.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size(), 1u << 20));
    DWORD written = 0;
    if (!::WriteFile(handle, text.data(), chunk, &written, nullptr) || written == 0) return;
    text.remove_prefix(written);
  }
}

}  // namespace

void writeStandardOutput(std::string_view text) { writeText(STD_OUTPUT_HANDLE, text); }
void writeStandardError(std::string_view text) { writeText(STD_ERROR_HANDLE, text); }

}  // namespace platform
