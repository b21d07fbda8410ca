#include "platform/detached_process.h"

#include <cwchar>
#include <memory>
#include <vector>

#include "platform/system_error_text.h"
#include "platform/wide_text_win32.h"
#include "platform/windows_command_line.h"

namespace platform {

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
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT,
                        block.data(), nullptr, &startup.StartupInfo, &process)) {
    return lastSystemFailure("start", command[0]);
  }
  // Not waited for: it is meant to outlive the service, whose exit follows shortly.
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return {};
}

}  // namespace platform
