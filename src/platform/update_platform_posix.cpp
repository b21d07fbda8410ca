#include "platform/update_platform.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/restart_script_text.h"
#include "platform/system_error_text.h"

namespace platform {

const char* const updatePackageFileName = "morvane-local-plugin-linux.zip";
const char* const updatePackageFolderName = "MorvaneLocalPlugin-Linux";
const char* const startScriptName = "start-linux.sh";
const char* const restartScriptName = "morvane-plugin-update.sh";
const char* const handOverMessage = "Linux 插件正在后台更新并重启。";

core::Status checkFolderWritable(const std::string& folder) {
  const std::string prefix =
      joinPathName(folder, ".morvane-write-check-" + std::to_string(currentProcessId()));
  const std::string created = prefix + "-a";
  const std::string renamed = prefix + "-b";
  const int file = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool writable = file >= 0;
  if (file >= 0) ::close(file);
  if (writable && ::rename(created.c_str(), renamed.c_str()) != 0) {
    writable = false;
    ::unlink(created.c_str());
  }
  if (writable && ::unlink(renamed.c_str()) != 0) writable = false;
  if (!writable) return core::fail("插件文件夹不可写入：" + folder);
  return {};
}

std::string restartScriptFolder(const std::string& updateFolder) { return updateFolder; }

std::string restartScriptText(const RestartHandOver& handOver) {
  return posixRestartScript(handOver);
}

RestartLaunch restartCommand(const RestartHandOver& handOver) {
  return {{"/bin/sh", handOver.Script, std::to_string(handOver.ServiceProcessId)}, {}};
}

}  // namespace platform
