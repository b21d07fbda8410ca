#include "update/update_system.h"

#include <string_view>

#include "platform/paths.h"
#include "platform/process.h"

namespace update {

namespace {

constexpr UpdateSystem systems[] = {
    {"linux", "morvane-local-plugin-linux.zip", "MorvaneLocalPlugin-Linux", "start-linux.sh",
     "morvane-local-plugin", StartScriptForm::posixShell, HandOverProgram::itsOwnFile, false,
     "Linux 插件正在后台更新并重启。"},
    {"windows", "morvane-local-plugin-windows.zip", "MorvaneLocalPlugin-Windows",
     "start-windows.bat", "morvane-local-plugin.exe", StartScriptForm::windowsCmd,
     HandOverProgram::aCopy, true, "Windows 插件正在后台更新并重启。"},
};

}  // namespace

const std::span<const UpdateSystem> updateSystems = systems;

const UpdateSystem& thisUpdateSystem() {
  for (const UpdateSystem& system : systems) {
    if (std::string_view(system.OperatingSystem) == platform::buildOperatingSystem) return system;
  }
  return systems[0];  // not reached: every system the service is built for has its row
}

StartCommand startCommand(const UpdateSystem& system, const std::string& programFolder,
                          const std::vector<std::string>& arguments,
                          const std::string& interpreter) {
  if (system.StartForm == StartScriptForm::windowsCmd) {
    // Appended, not " " + ...: GCC's string warning misfires on that in a release build.
    std::string tail;
    if (!arguments.empty()) {
      tail += ' ';
      tail += windowsStartArguments(arguments);
    }
    // /D: no AutoRun command of the registry runs first. ".\": Wine's cmd reads a bare
    // "start-windows.bat" as its own command "start".
    return {{interpreter, "/D", "/C", std::string(".\\") + system.StartScriptName},
            programFolder,
            tail};
  }
  std::vector<std::string> command{interpreter,
                                   platform::joinPathName(programFolder, system.StartScriptName)};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return {command, {}, {}};
}

std::string windowsStartArguments(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) {
    if (!text.empty()) text += ' ';
    text += '"';
    for (char c : argument) {
      const auto byte = static_cast<unsigned char>(c);
      text += (c == '"' || c == '%' || byte < 0x20 || byte == 0x7f) ? ' ' : c;
    }
    // A backslash before the closing quote would escape it for the program's parser.
    size_t backslashes = 0;
    for (auto at = text.rbegin(); at != text.rend() && *at == '\\'; ++at) ++backslashes;
    text.append(backslashes, '\\');
    text += '"';
  }
  return text;
}

}  // namespace update
