// The whole self-update, run inside the update request.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"
#include "update/package_url.h"

namespace update {

// Downloads the package for `Base` (pluginDownloadURL) from one of `TrustedOrigins` and its
// signature from beside it ("<package URL>.minisig", at most 4 KiB), checks the signature against
// the built-in keys (checkPackageSignature: a trusted key, this system's package file, a version
// newer than `RunningVersion`, the version of this program), and only then unpacks the package,
// checks its layout and that it fits (checkPackageFits), and hands over (scheduleWindowsUpdate,
// hand_over.h), which puts it into the running program's folder (platform::programFolder) and
// starts the service again with `ServiceArguments`. Returns the message for the page; the caller
// must then arm the exit.
//
// Refused before anything is downloaded or created: a build without keys
// (builtInUpdatePublicKeys: "此版本未配置更新签名公钥，不能自动更新。"), a URL that cannot be
// built or whose origin is not trusted, a program whose file another update has replaced since it
// started, a program folder that cannot be written (checkFolderWritable:
// "插件文件夹不可写入：<folder>"), a hand-over still at work there (the update endpoint's
// "插件正在更新，请稍候，不要重复点击。"), and a requested version that was rolled back here
// because it did not start ("新版本 <v> 在这台电脑上没有启动，…"; the signed version is held to
// the same once it is known). What a cut left in the program's folder is recovered first.
// Otherwise the update gets a new folder "morvane-plugin-update-*" in the system's temporary
// folder (made absolute against the working folder; private to the user on POSIX) holding
// "plugin.zip" (and its signature "plugin.zip.minisig" while it is checked) and the folder
// "extract"; on every failure that folder is removed with everything in it before the error is
// returned. On success it stays for the hand-over, which removes it at the end. A package
// without the folder thisUpdateSystem().PackageFolderName at its top fails with
// "更新包结构不正确：<folder name>".
struct SelfUpdateRequest {
  std::string Base;              // the update base (the settings' default when the page names none)
  std::string RequestedVersion;  // the version the page asks for; may be empty
  std::vector<UpdateOrigin> TrustedOrigins;
  std::string RunningVersion;
  std::vector<std::string> ServiceArguments;
  std::uint16_t Port = 0;  // where the service listens: the new version must answer there
};
core::Expected<std::string> runSelfUpdate(const SelfUpdateRequest& request);

}  // namespace update
