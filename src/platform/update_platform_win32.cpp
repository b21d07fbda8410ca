#include "platform/update_platform.h"

#include <string>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/restart_script_text.h"
#include "platform/system_error_text.h"
#include "platform/wide_text_win32.h"

namespace platform {

const char* const updatePackageFileName = "morvane-local-plugin-windows.zip";
const char* const updatePackageFolderName = "MorvaneLocalPlugin-Windows";
const char* const startScriptName = "start-windows.bat";
const char* const restartScriptName = "morvane-plugin-update.bat";
const char* const handOverMessage = "Windows 插件正在后台更新并重启。";

core::Status checkFolderWritable(const std::string& folder) {
  const std::string prefix =
      joinPathName(folder, "morvane-write-check-" + std::to_string(currentProcessId()));
  const std::wstring created = widePath(prefix + "-a");
  const std::wstring renamed = widePath(prefix + "-b");
  const HANDLE file = ::CreateFileW(created.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  bool writable = file != INVALID_HANDLE_VALUE;
  if (writable) ::CloseHandle(file);
  if (writable && !::MoveFileExW(created.c_str(), renamed.c_str(), 0)) {
    writable = false;
    ::DeleteFileW(created.c_str());
  }
  if (writable && !::DeleteFileW(renamed.c_str())) writable = false;
  if (!writable) return core::fail("插件文件夹不可写入：" + folder);
  return {};
}

std::string restartScriptFolder(const std::string&) { return systemTemporaryFolder(); }

std::string restartScriptText(const RestartHandOver&) { return windowsRestartScript(); }

RestartLaunch restartCommand(const RestartHandOver& handOver) {
  // The interpreter from the system folder by its full path, never one found through the
  // working folder or PATH.
  wchar_t system[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
  std::string interpreter = length > 0 && length < MAX_PATH
                                ? joinPathName(narrow(std::wstring_view(system, length)), "cmd.exe")
                                : std::string("C:\\Windows\\System32\\cmd.exe");
  return {{interpreter, "/C", "start", "", handOver.Script}, windowsRestartEnvironment(handOver)};
}

}  // namespace platform
