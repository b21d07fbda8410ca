#include "platform/update_platform.h"

#include "platform/restart_script_text.h"

namespace platform {

const char* const updatePackageFileName = "morvane-local-plugin-linux.zip";
const char* const updatePackageFolderName = "MorvaneLocalPlugin-Linux";
const char* const startScriptName = "start-linux.sh";
const char* const restartScriptName = "morvane-plugin-update.sh";
const char* const handOverMessage = "Linux 插件正在后台更新并重启。";

std::string restartScriptFolder(const std::string& updateFolder) { return updateFolder; }

std::string restartScriptText(const RestartHandOver& handOver) {
  return posixRestartScript(handOver);
}

RestartLaunch restartCommand(const RestartHandOver& handOver) {
  return {{"/bin/sh", handOver.Script, std::to_string(handOver.ServiceProcessId)}, {}};
}

}  // namespace platform
