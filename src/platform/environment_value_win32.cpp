#include "platform/environment_value.h"

#include <windows.h>

#include "platform/wide_text_win32.h"

namespace platform {

std::string environmentValue(const std::string& name) {
  const std::wstring wideName = widen(name);
  std::wstring value(256, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), value.data(),
                                                   static_cast<DWORD>(value.size()));
    if (length == 0) return std::string();  // unset, empty, or unreadable
    if (length < value.size()) {
      value.resize(length);
      return narrow(value);
    }
    value.resize(length);  // length counts the terminating null when the buffer was too small
  }
}

}  // namespace platform
