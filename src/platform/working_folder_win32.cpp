/*
 * Reads the working folder as UTF-16 and returns it as UTF-8.
 */
#include "platform/working_folder.h"

#include <windows.h>

#include "platform/wide_text_win32.h"

namespace platform {

std::optional<std::string> workingFolder() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) {
      buffer.resize(length);
      return narrow(buffer);
    }
    // Here length is the size needed, terminator included, so the next call normally fits.
    buffer.resize(length);
  }
}

}  // namespace platform
