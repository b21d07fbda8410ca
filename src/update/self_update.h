// The whole self-update, run inside the update request.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"

namespace update {

// Downloads the package for `base` (pluginDownloadURL) from one of trustedUpdateOrigins, unpacks
// it, checks its layout and hands over to the restart script (scheduleWindowsUpdate), which puts
// it into the running program's folder (platform::programFolder) and starts the service again
// with `serviceArguments`. Returns the message for the page; the caller must then arm the exit.
//
// Nothing is created when the URL cannot be built or its origin is not trusted, nor when the
// program's folder cannot be written (platform::checkFolderWritable: "插件文件夹不可写入：
// <folder>"), which is checked before anything is downloaded. Otherwise
// the update gets a new folder "morvane-plugin-update-*" in the system's temporary folder (made
// absolute against the working folder)
// (private to the user on POSIX) holding "plugin.zip" and the folder "extract"; on every failure
// that folder is removed with everything in it before the error is returned. On success it
// stays for the restart script, which copies from "extract/<package folder>" once this process
// has ended and then removes the folder.
// A package without the folder platform::updatePackageFolderName at its top fails with
// "更新包结构不正确：<folder name>".
core::Expected<std::string> runSelfUpdate(std::string_view base,
                                          const std::vector<std::string>& serviceArguments);

}  // namespace update
