#include "update/restart.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/update_platform.h"

namespace update {

core::Expected<std::string> scheduleWindowsUpdate(const std::string& packageFolder,
                                                      const std::string& programFolder,
                                                      const std::vector<std::string>& startArguments,
                                                      const std::string& updateFolder,
                                                      ProcessStarter start) {
  if (start == nullptr) start = platform::startDetachedProcess;
  // The script is started by its path: a relative one (a TMP like "-x" or "tmp") would be read
  // against another folder, or as an option.
  auto scriptFolder = platform::absoluteCleanPath(platform::restartScriptFolder(updateFolder));
  if (!scriptFolder) return core::fail(scriptFolder.error());
  platform::RestartHandOver handOver{
      packageFolder,
      programFolder,
      platform::joinPlatformPath(programFolder, platform::startScriptName),
      startArguments,
      updateFolder,
      platform::joinPlatformPath(*scriptFolder, platform::restartScriptName),
      platform::currentProcessId(),
  };

  const std::string script = platform::restartScriptText(handOver);
  if (core::Status written = platform::writeWholeFile(handOver.Script, script, 0644); !written) {
    return core::fail(written.error());
  }
  const platform::RestartLaunch launch = platform::restartCommand(handOver);
  if (core::Status started = start(launch.Command, launch.Environment); !started) {
    return core::fail(started.error());
  }
  return std::string(platform::handOverMessage);
}

}  // namespace update
