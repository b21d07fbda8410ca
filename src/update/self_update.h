// The whole self-update, run inside the update request.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"
#include "update/package_url.h"

namespace update {

// Downloads the package for `base` (pluginDownloadURL) from one of `trustedOrigins` and its
// signature from beside it ("<package URL>.minisig", at most 4 KiB), checks the signature against
// the built-in keys (checkPackageSignature: a trusted key, this system's package file, a version
// newer than `runningVersion`, the version of this program), and only then unpacks the package,
// checks its layout and hands over to the restart script (scheduleWindowsUpdate), which puts it
// into the running program's folder (platform::programFolder) and starts the service again with
// `serviceArguments`. Returns the message for the page; the caller must then arm the exit.
//
// A build without keys (builtInUpdatePublicKeys) fails with
// "此版本未配置更新签名公钥，不能自动更新。". Nothing is created then, nor when the URL cannot be
// built or its origin is not trusted, nor when the program's folder cannot be written
// (checkFolderWritable: "插件文件夹不可写入：<folder>"), which is checked before anything
// is downloaded. Otherwise the update gets a new folder "morvane-plugin-update-*" in the system's
// temporary folder (made absolute against the working folder; private to the user on POSIX)
// holding "plugin.zip" (and its signature "plugin.zip.minisig" while it is checked) and the
// folder "extract"; on every failure that folder is removed with everything in it before the
// error is returned. On success it stays for the restart script, which moves the files of
// "extract/<package folder>" into place once this process has ended and then removes the folder.
// A package without the folder thisUpdateSystem().PackageFolderName at its top fails with
// "更新包结构不正确：<folder name>".
core::Expected<std::string> runSelfUpdate(std::string_view base,
                                          const std::vector<UpdateOrigin>& trustedOrigins,
                                          std::string_view runningVersion,
                                          const std::vector<std::string>& serviceArguments);

}  // namespace update
