#include "platform/wide_text_win32.h"

#include <climits>

namespace platform {

std::wstring widen(std::string_view text) {
  std::wstring wide;
  if (text.empty() || text.size() > INT_MAX) return wide;
  const int length = static_cast<int>(text.size());
  // Flags 0 (not MB_ERR_INVALID_CHARS): invalid bytes turn into U+FFFD instead of failing.
  const int needed = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (needed <= 0) return wide;
  wide.resize(static_cast<size_t>(needed));
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), needed);
  return wide;
}

std::string narrow(std::wstring_view text) {
  std::string utf8;
  if (text.empty() || text.size() > INT_MAX) return utf8;
  const int length = static_cast<int>(text.size());
  const int needed =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return utf8;
  utf8.resize(static_cast<size_t>(needed));
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), needed, nullptr, nullptr);
  return utf8;
}

std::wstring widePath(std::string_view path) {
  std::wstring wide = widen(path);
  if (wide.size() < MAX_PATH - 12 || wide.starts_with(L"\\\\?\\")) return wide;
  // The "\\?\" form switches off the system's own normalisation, so it is only used for paths
  // that are already absolute; a long relative path is left to fail in its own words.
  std::wstring prefixed;
  if (wide.size() > 2 && wide[1] == L':' && (wide[2] == L'\\' || wide[2] == L'/')) {
    prefixed = L"\\\\?\\" + wide;
  } else if (wide.starts_with(L"\\\\") && wide.size() > 2 && wide[2] != L'.' && wide[2] != L'?') {
    prefixed = L"\\\\?\\UNC\\" + wide.substr(2);
  } else {
    return wide;
  }
  for (wchar_t& c : prefixed) {
    if (c == L'/') c = L'\\';
  }
  return prefixed;
}

}  // namespace platform
