#include "update/restart.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "update/restart_script.h"

namespace update {

core::Status checkFolderWritable(const std::string& folder) {
  if (!platform::isFolderWritable(folder)) return core::fail("插件文件夹不可写入：" + folder);
  return {};
}

core::Expected<std::string> scheduleWindowsUpdate(const std::string& packageFolder,
                                                  const std::string& programFolder,
                                                  const std::vector<std::string>& startArguments,
                                                  const std::string& updateFolder,
                                                  ProcessStarter start) {
  if (start == nullptr) start = platform::startDetachedProcess;
  const UpdateSystem& system = thisUpdateSystem();
  // The script is started by its path: a relative one (a TMP like "-x" or "tmp") would be read
  // against another folder, or as an option.
  auto scriptFolder =
      platform::absoluteCleanPath(system.ScriptFolder == RestartScriptFolder::temporaryFolder
                                      ? platform::systemTemporaryFolder()
                                      : updateFolder);
  if (!scriptFolder) return core::fail(scriptFolder.error());
  RestartHandOver handOver{
      packageFolder,
      programFolder,
      platform::joinPathName(programFolder, system.StartScriptName),
      startArguments,
      updateFolder,
      platform::joinPathName(*scriptFolder, system.RestartScriptName),
      platform::currentProcessId(),
  };

  const std::string script = restartScriptText(system, handOver);
  if (core::Status written = platform::writeWholeFile(handOver.Script, script, 0644); !written) {
    return core::fail(written.error());
  }
  const RestartLaunch launch = restartLaunch(system, handOver, platform::commandInterpreter());
  if (core::Status started = start(launch.Command, launch.Environment); !started) {
    return core::fail(started.error());
  }
  return std::string(system.HandOverMessage);
}

}  // namespace update
