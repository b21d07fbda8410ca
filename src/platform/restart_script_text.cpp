#include "platform/restart_script_text.h"

namespace platform {

std::string windowsRestartScript(std::string_view packageFolder, std::string_view workingDirectory,
                                 std::string_view startScript) {
  std::string text;
  text.reserve(75 + packageFolder.size() + workingDirectory.size() + startScript.size());
  text += "@echo off\n";
  text += "timeout /t 2 /nobreak >nul\n";
  text += "xcopy /E /Y /I \"";
  text += packageFolder;
  text += "\" \"";
  text += workingDirectory;
  text += "\" >nul\n";
  text += "start \"\" \"";
  text += startScript;
  text += "\"\n";
  return text;
}

std::string shellQuote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

std::string posixRestartScript(std::string_view packageFolder, std::string_view workingDirectory,
                               std::string_view startScript) {
  // "<folder>/." makes cp copy the folder's contents, dot files included, into the working
  // directory instead of creating the package folder inside it. A failed copy still starts the
  // start script, as the Windows script does.
  std::string packageContents(packageFolder);
  packageContents += "/.";
  std::string text = "#!/bin/sh\n";
  text += "sleep 2\n";
  text += "cp -R " + shellQuote(packageContents) + " " + shellQuote(workingDirectory) +
          " >/dev/null 2>&1\n";
  text += "sh " + shellQuote(startScript) + " </dev/null >/dev/null 2>&1 &\n";
  return text;
}

}  // namespace platform
