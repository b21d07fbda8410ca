#include "platform/process_env.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/wide_text_win32.h"

namespace platform {

#if defined(__aarch64__) || defined(_M_ARM64)
const char* const buildArchitecture = "arm64";
#else
const char* const buildArchitecture = "amd64";
#endif
const char* const buildOperatingSystem = "windows";

std::vector<std::string> programArguments(int, char**) {
  // The narrow argv holds the arguments in the ANSI code page, which cannot carry every Chinese
  // name; the wide command line is the real one.
  std::vector<std::string> words;
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (arguments == nullptr) return words;
  for (int i = 1; i < count; ++i) words.push_back(narrow(arguments[i]));
  ::LocalFree(arguments);
  return words;
}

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

std::optional<std::string> currentDirectory() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) {
      buffer.resize(length);
      return narrow(buffer);
    }
    buffer.resize(length);
  }
}

unsigned long currentProcessId() { return ::GetCurrentProcessId(); }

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

void exitImmediately(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

std::string localDateTimeText() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04u/%02u/%02u %02u:%02u:%02u", now.wYear, now.wMonth,
                now.wDay, now.wHour, now.wMinute, now.wSecond);
  return buffer;
}

}  // namespace platform
