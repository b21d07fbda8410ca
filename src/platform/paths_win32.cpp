/*
 * Joins and cleans paths by Windows rules, accepting both slashes but joining with a backslash.
 * Relative forms are resolved by the system, in UTF-16, before the result returns to UTF-8 for
 * cleaning.
 */
#include "platform/paths.h"

#include "platform/system_error_text.h"
#include "platform/wide_text_win32.h"
#include "platform/windows_path_clean.h"

namespace platform {

const char pathSeparator = '\\';

bool isPathSeparator(char c) { return c == '\\' || c == '/'; }

const char* const homeVariable = "USERPROFILE";
const char* const homeUndefinedText = "%userprofile% is not defined";

bool startsWithHomeSeparator(std::string_view text) {
  return text.starts_with("~/") || text.starts_with("~\\");
}

std::string joinPaths(const std::string& first, const std::string& second) {
  if (first.empty()) return second.empty() ? std::string() : cleanWindowsPath(second);
  if (second.empty()) return cleanWindowsPath(first);
  return cleanWindowsPath(first + "\\" + second);
}

core::Expected<std::string> absoluteCleanPath(const std::string& path) {
  // The system call reads its text up to the first NUL, so the rest would be silently dropped.
  if (path.find('\0') != std::string::npos) return core::fail("invalid argument");
  // The system's own rule resolves every relative form: "小说" against the working folder,
  // "D:小说" against drive D's current directory, "\小说" against the current drive.
  const std::wstring wide = path.empty() ? std::wstring(L".") : widen(path);
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return lastSystemFailure("abs", path);
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    // Too small a buffer yields the size needed, terminator included; success yields the length
    // without it. For a 300-character result, 260 gives 301, then 301 gives 300 and the loop ends.
    full.resize(length);
  }
  return cleanWindowsPath(narrow(full));
}

}  // namespace platform
