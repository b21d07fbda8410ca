#include "update/self_update.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "update/download.h"
#include "update/hand_over.h"
#include "update/install_transaction.h"
#include "update/package_signature.h"
#include "update/package_url.h"
#include "update/restart.h"
#include "update/update_public_keys.h"
#include "update/update_system.h"
#include "update/zip_extract.h"

namespace update {

namespace {

constexpr const char* updateFolderPrefix = "morvane-plugin-update-";
constexpr const char* downloadedFileName = "plugin.zip";
constexpr const char* signatureFileName = "plugin.zip.minisig";
constexpr const char* signatureSuffix = ".minisig";
constexpr const char* extractionFolderName = "extract";

// Removes the update's folder, and the journal entry that names it, when the update fails; once
// the hand-over has begun the folder is the hand-over's, which removes it at the end.
class UpdateFolderGuard {
 public:
  UpdateFolderGuard(std::string path, std::string programFolder)
      : path_(std::move(path)), programFolder_(std::move(programFolder)) {}
  UpdateFolderGuard(const UpdateFolderGuard&) = delete;
  UpdateFolderGuard& operator=(const UpdateFolderGuard&) = delete;
  ~UpdateFolderGuard() {
    // The update has already failed; what could not be removed is left for the system's cleaning.
    if (kept_) return;
    static_cast<void>(platform::removeWithContents(path_));
    if (journaled_) static_cast<void>(removeJournal(programFolder_));
  }
  void journaled() { journaled_ = true; }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  std::string programFolder_;
  bool journaled_ = false;
  bool kept_ = false;
};

// Fetches the signature served beside the package and checks the downloaded package against it.
// The signature's file is removed again: once checked, only the package is needed.
core::Expected<SignedRelease> checkSignedPackage(const std::string& packageURL,
                                                 const std::string& archivePath,
                                                 const std::string& updateFolder,
                                                 const std::vector<PublicKey>& keys,
                                                 const std::vector<UpdateOrigin>& trustedOrigins,
                                                 std::string_view runningVersion) {
  const std::string signaturePath = platform::joinPlatformPath(updateFolder, signatureFileName);
  if (core::Status fetched = downloadFile(packageURL + signatureSuffix, signaturePath,
                                          trustedOrigins, packageSignature);
      !fetched) {
    return core::fail(fetched.error());
  }
  auto signature = platform::readFileUpTo(signaturePath, signatureSizeLimit);
  static_cast<void>(platform::removeWithContents(signaturePath));  // the folder's guard remains
  if (!signature) return core::fail(signature.error());
  return checkPackageSignature(*signature, archivePath, keys,
                               {thisUpdateSystem().PackageFileName, std::string(runningVersion)});
}

core::Failure didNotStartHere(const std::string& version) {
  return core::fail("新版本 " + version +
                    " 在这台电脑上没有启动，已恢复为当前版本；在更新的版本发布之前不会再安装它。");
}

}  // namespace

core::Expected<std::string> runSelfUpdate(const SelfUpdateRequest& request) {
  const std::string_view base = request.Base;
  const std::vector<UpdateOrigin>& trustedOrigins = request.TrustedOrigins;
  const std::string_view runningVersion = request.RunningVersion;
  auto keys = parsePublicKeys(builtInUpdatePublicKeys());
  if (!keys) return core::fail(keys.error());
  if (keys->empty()) return core::fail("此版本未配置更新签名公钥，不能自动更新。");
  auto url = pluginDownloadURL(base);
  if (!url) return core::fail(url.error());
  if (core::Status allowed = checkTrustedOrigin(*url, trustedOrigins); !allowed) {
    return core::fail(allowed.error());
  }

  // The new files go beside the running program, wherever the service was started from; a
  // folder the update cannot write is reported now, while the service still runs.
  auto programFolder = platform::programFolder();
  if (!programFolder) return core::fail(programFolder.error());
  // Another plugin started from the same folder has updated it since this one started: the
  // files this one would replace are no longer its own.
  auto program = platform::programFile();
  if (!program) {
    return core::fail("这个插件的程序文件已被另一次更新替换：" + *programFolder +
                      "，请关闭这个插件窗口，再从插件文件夹重新启动。");
  }
  if (core::Status writable = checkFolderWritable(*programFolder); !writable) {
    return core::fail(writable.error());
  }
  // The folder's lock is held until the hand-over has started, which takes it next. What a cut
  // may have left is put right first; a hand-over still at work refuses the update.
  auto lock = takeInstallLock(*programFolder);
  if (!lock) return core::fail(lock.error());
  if (!lock->has_value()) return core::fail("插件正在更新，请稍候，不要重复点击。");
  recoverHoldingTheLock(*programFolder);
  // Another plugin started from the same folder would keep its files in use (Windows) or go on
  // running a version that is gone (POSIX).
  if (const auto others = platform::otherProcessesRunning(*program); !others.empty()) {
    return core::fail("另一个插件正在从这个文件夹运行（进程 " + std::to_string(others.front()) +
                      "），请先关闭它再更新：" + *programFolder);
  }
  const std::string refused = failedVersion(*programFolder);
  if (!refused.empty() && refused == request.RequestedVersion) return didNotStartHere(refused);

  // Absolute, so that the restart script finds it from any folder, and never read as an option.
  auto temporaryFolder = platform::absoluteCleanPath(platform::systemTemporaryFolder());
  if (!temporaryFolder) return core::fail(temporaryFolder.error());
  auto updateFolder = platform::createTemporaryFolder(*temporaryFolder, updateFolderPrefix);
  if (!updateFolder) return core::fail(updateFolder.error());
  UpdateFolderGuard guard(*updateFolder, *programFolder);
  // Named in the program's folder at once: should this process be cut off now, the next start
  // removes the folder.
  if (core::Status journaled =
          writeJournal(*programFolder, {InstallState::handingOver, {}, *updateFolder, {}, {}});
      !journaled) {
    return core::fail(journaled.error());
  }
  guard.journaled();

  const std::string archivePath = platform::joinPlatformPath(*updateFolder, downloadedFileName);
  if (core::Status fetched = downloadFile(*url, archivePath, trustedOrigins); !fetched) {
    return core::fail(fetched.error());
  }
  // Nothing of the package is opened before its signature has been checked.
  auto release =
      checkSignedPackage(*url, archivePath, *updateFolder, *keys, trustedOrigins, runningVersion);
  if (!release) return core::fail(release.error());
  if (!refused.empty() && refused == release->Version) return didNotStartHere(refused);
  const std::string extractFolder = platform::joinPlatformPath(*updateFolder, extractionFolderName);
  if (core::Status unpacked =
          unzip(archivePath, extractFolder,
                thisUpdateSystem().WindowsNamesOnly ? EntryNames::windows : EntryNames::any);
      !unpacked) {
    return core::fail(unpacked.error());
  }
  const std::string packageFolder =
      platform::joinPlatformPath(extractFolder, thisUpdateSystem().PackageFolderName);
  if (!platform::isFolder(packageFolder)) {
    return core::fail(std::string("更新包结构不正确：") + thisUpdateSystem().PackageFolderName);
  }

  if (core::Status fits = checkPackageFits(packageFolder, *programFolder); !fits) {
    return core::fail(fits.error());
  }

  HandOverPlan plan{platform::currentProcessId(),
                    request.Port,
                    release->Version,
                    packageFolder,
                    *programFolder,
                    *updateFolder,
                    request.ServiceArguments};
  auto handedOver = scheduleWindowsUpdate(plan);
  if (!handedOver) return core::fail(handedOver.error());
  guard.keep();
  return handedOver;
}

}  // namespace update
