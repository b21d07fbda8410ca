#include "platform/process.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <utility>

#include "platform/paths.h"
#include "platform/system_error_text.h"
#include "platform/wide_text_win32.h"
#include "platform/windows_command_line.h"

namespace platform {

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
    const DWORD length =
        ::GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) return std::string();  // unset, empty, or unreadable
    if (length < value.size()) {
      value.resize(length);
      return narrow(value);
    }
    value.resize(length);  // length counts the terminating null when the buffer was too small
  }
}

unsigned long currentProcessId() { return ::GetCurrentProcessId(); }

core::Expected<std::string> programFile() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return lastSystemFailure("GetModuleFileName", "");
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    if (buffer.size() > 32768)
      return systemFailure("GetModuleFileName", "", ERROR_INSUFFICIENT_BUFFER);
    buffer.resize(buffer.size() * 2);
  }
  return narrow(buffer);
}

core::Expected<std::string> programFolder() {
  auto file = programFile();
  if (!file) return file;
  const std::string& path = *file;
  const size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos)
    return systemFailure("GetModuleFileName", path, ERROR_BAD_PATHNAME);
  // "C:\plugin.exe" lies in "C:\", which keeps its separator.
  return path.substr(0, separator == 2 && path[1] == ':' ? 3 : separator);
}

std::vector<unsigned long> otherProcessesRunning(const std::string& program) {
  std::vector<unsigned long> found;
  ScopedHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) return found;
  const std::wstring wanted = widen(program);
  const DWORD own = ::GetCurrentProcessId();
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
       more = ::Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == own || entry.th32ProcessID == 0) continue;
    ScopedHandle process(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
    if (!process.valid()) continue;
    std::wstring image(32768, L'\0');
    DWORD length = static_cast<DWORD>(image.size());
    if (!::QueryFullProcessImageNameW(process.get(), 0, image.data(), &length)) continue;
    image.resize(length);
    // File names compare without regard to case on Windows.
    if (::CompareStringOrdinal(image.c_str(), static_cast<int>(image.size()), wanted.c_str(),
                               static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL) {
      found.push_back(entry.th32ProcessID);
    }
  }
  return found;
}

bool isProcessRunning(unsigned long id) {
  ScopedHandle process(::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id)));
  // A process that cannot be opened has ended, unless it is another user's.
  if (!process.valid()) return ::GetLastError() == ERROR_ACCESS_DENIED;
  return ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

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

std::string localDateTimeText() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04u/%02u/%02u %02u:%02u:%02u", now.wYear, now.wMonth,
                now.wDay, now.wHour, now.wMinute, now.wSecond);
  return buffer;
}

// Sockets are not counted against a small table on Windows.
unsigned long raiseOpenFileLimit() { return 0; }

void keepRunningOnFailedWrites() {}

namespace {

// A FILETIME of a duration counts 100-nanosecond steps.
double seconds(const FILETIME& time) {
  const std::uint64_t steps =
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<double>(steps) / 1e7;
}

}  // namespace

double processorSeconds() {
  FILETIME created, ended, kernel, user;
  if (!::GetProcessTimes(::GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
  return seconds(kernel) + seconds(user);
}

std::string commandInterpreter() {
  wchar_t system[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
  return length > 0 && length < MAX_PATH
             ? joinPathName(narrow(std::wstring_view(system, length)), "cmd.exe")
             : std::string("C:\\Windows\\System32\\cmd.exe");
}

namespace {

// The null device, opened so that the child may inherit it (and nothing else: see below).
HANDLE openNullDevice(DWORD access) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                       OPEN_EXISTING, 0, nullptr);
}

// The service's environment with `environment` set in it, as the block CreateProcessW takes
// with CREATE_UNICODE_ENVIRONMENT: "NAME=value" strings, each ending in a null, and one more
// null at the end.
std::wstring environmentBlock(const std::vector<EnvironmentVariable>& environment) {
  std::vector<std::string> entries;
  if (wchar_t* current = ::GetEnvironmentStringsW()) {
    for (const wchar_t* entry = current; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      entries.push_back(narrow(entry));
    }
    ::FreeEnvironmentStringsW(current);
  }
  std::wstring block;
  for (const std::string& entry : environmentWith(entries, environment, NameCase::ignored)) {
    block += widen(entry);
    block += L'\0';
  }
  block += L'\0';
  return block;
}

}  // namespace

core::Status startDetachedProcess(const std::vector<std::string>& command,
                                  const std::vector<EnvironmentVariable>& environment) {
  if (command.empty()) return systemFailure("start", "", ERROR_INVALID_PARAMETER);
  const std::wstring program = widePath(command[0]);
  std::wstring line = widen(windowsCommandLine(command));  // CreateProcessW may write into it
  std::wstring block = environmentBlock(environment);

  ScopedHandle input(openNullDevice(GENERIC_READ));
  ScopedHandle output(openNullDevice(GENERIC_WRITE));
  if (!input.valid() || !output.valid()) return lastSystemFailure("start", command[0]);

  // The standard handles must be inheritable to reach the child, but no other handle of the
  // service may: the listening socket above all, which the restarted service binds again. The
  // attribute list names the only handles the child inherits.
  HANDLE inherited[] = {input.get(), output.get()};
  SIZE_T attributeSize = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeSize);
  std::unique_ptr<char[]> attributeMemory(new char[attributeSize]);
  auto attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeMemory.get());
  if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &attributeSize)) {
    return lastSystemFailure("start", command[0]);
  }
  struct ListCleanup {
    LPPROC_THREAD_ATTRIBUTE_LIST List;
    ~ListCleanup() { ::DeleteProcThreadAttributeList(List); }
  } cleanup{attributes};
  if (!::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                   sizeof inherited, nullptr, nullptr)) {
    return lastSystemFailure("start", command[0]);
  }

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.get();
  startup.StartupInfo.hStdOutput = output.get();
  startup.StartupInfo.hStdError = output.get();
  startup.lpAttributeList = attributes;

  // No window for the interpreter itself: what it starts opens its own.
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(
          program.c_str(), line.data(), nullptr, nullptr, TRUE,
          CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT,
          block.data(), nullptr, &startup.StartupInfo, &process)) {
    return lastSystemFailure("start", command[0]);
  }
  // Not waited for: it is meant to outlive the service, whose exit follows shortly.
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return {};
}

core::Status runInstead(const std::string& program, const std::vector<std::string>&) {
  return systemFailure("start", program, ERROR_NOT_SUPPORTED);
}

ProgramGroup::ProgramGroup(ProgramGroup&& other) noexcept
    : id_(std::exchange(other.id_, 0)), job_(std::exchange(other.job_, -1)) {}

ProgramGroup& ProgramGroup::operator=(ProgramGroup&& other) noexcept {
  if (this != &other) {
    if (job_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(job_));
    id_ = std::exchange(other.id_, 0);
    job_ = std::exchange(other.job_, -1);
  }
  return *this;
}

// Closing the job's handle leaves its processes running: the job is not made to end them then.
ProgramGroup::~ProgramGroup() {
  if (job_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(job_));
}

void ProgramGroup::endAll(std::chrono::milliseconds wait) {
  if (id_ == 0) return;
  ScopedHandle first(
      ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, static_cast<DWORD>(id_)));
  if (job_ != -1) {
    ::TerminateJobObject(reinterpret_cast<HANDLE>(job_), 1);
  } else if (first.valid()) {
    ::TerminateProcess(first.get(), 1);  // without a job, only the first process can be ended
  }
  if (first.valid()) ::WaitForSingleObject(first.get(), static_cast<DWORD>(wait.count()));
}

core::Expected<ProgramGroup> startProgramGroup(const std::vector<std::string>& command,
                                               const std::string& workingFolder,
                                               const std::string& commandLineTail) {
  if (command.empty()) return systemFailure("start", "", ERROR_INVALID_PARAMETER);
  const HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return lastSystemFailure("start", command[0]);
  ProgramGroup group(0, reinterpret_cast<std::intptr_t>(job));
  const std::wstring program = widePath(command[0]);
  std::wstring line = widen(windowsCommandLine(command) + commandLineTail);
  const std::wstring folder = widePath(workingFolder);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Suspended until it is in the job, so that nothing it starts can escape the job.
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                        CREATE_NEW_CONSOLE | CREATE_SUSPENDED, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
    return lastSystemFailure("start", command[0]);
  }
  ScopedHandle thread(process.hThread);
  ScopedHandle started(process.hProcess);
  // A job that the system refuses (the service runs in a job that allows no other) is no reason
  // not to start the plugin: it then starts without one.
  if (!::AssignProcessToJobObject(job, process.hProcess)) {
    ::CloseHandle(job);
    group.job_ = -1;
  }
  ::ResumeThread(process.hThread);
  group.id_ = process.dwProcessId;
  return group;
}

}  // namespace platform
