#include "update/restart.h"

#include "platform/detached_process.h"
#include "platform/output_file.h"
#include "platform/update_platform.h"

namespace update {

platform::Expected<std::string> scheduleWindowsUpdate(const std::string& packageFolder,
                                                      const std::string& workingDirectory,
                                                      const std::string& updateDirectory,
                                                      processStarter start) {
  if (start == nullptr) start = platform::startDetachedProcess;
  const std::string scriptPath = platform::joinPlatformPath(
      platform::restartScriptFolder(updateDirectory), platform::restartScriptName);
  const std::string startScript =
      platform::joinPlatformPath(workingDirectory, platform::startScriptName);
  const std::string script =
      platform::restartScriptText(packageFolder, workingDirectory, startScript);

  if (platform::Status written = platform::writeWholeFile(scriptPath, script, 0644); !written) {
    return platform::fail(written.error());
  }
  if (platform::Status started = start(platform::restartCommand(scriptPath)); !started) {
    return platform::fail(started.error());
  }
  return std::string(platform::handOverMessage);
}

}  // namespace update
