#include "update/self_update.h"

#include "platform/current_directory.h"
#include "platform/directory_tree.h"
#include "platform/path_join.h"
#include "platform/system_error_text.h"
#include "platform/temporary_directory.h"
#include "platform/update_platform.h"
#include "update/download.h"
#include "update/package_url.h"
#include "update/restart.h"
#include "update/update_settings.h"
#include "update/zip_extract.h"

namespace update {

namespace {

constexpr const char* updateDirectoryPrefix = "morvane-plugin-update-";
constexpr const char* downloadedFileName = "plugin.zip";
constexpr const char* extractionFolderName = "extract";

// Removes the update's directory when the update fails; once the hand-over has begun it is the
// restart script's, which removes it after the copy.
class updateDirectoryGuard {
 public:
  explicit updateDirectoryGuard(std::string path) : path_(std::move(path)) {}
  updateDirectoryGuard(const updateDirectoryGuard&) = delete;
  updateDirectoryGuard& operator=(const updateDirectoryGuard&) = delete;
  ~updateDirectoryGuard() {
    // The update has already failed; what could not be removed is left for the system's cleaning.
    if (!kept_) static_cast<void>(platform::removeDirectoryTree(path_));
  }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
};

}  // namespace

platform::Expected<std::string> runSelfUpdate(std::string_view base) {
  auto url = pluginDownloadURL(base);
  if (!url) return platform::fail(url.error());
  if (platform::Status allowed = checkTrustedOrigin(*url, trustedUpdateOrigins()); !allowed) {
    return platform::fail(allowed.error());
  }

  auto directory =
      platform::createTemporaryDirectory(platform::systemTemporaryFolder(), updateDirectoryPrefix);
  if (!directory) return platform::fail(directory.error());
  updateDirectoryGuard guard(*directory);

  const std::string archivePath = platform::joinPlatformPath(*directory, downloadedFileName);
  if (platform::Status fetched = downloadFile(*url, archivePath); !fetched) {
    return platform::fail(fetched.error());
  }
  const std::string extractFolder = platform::joinPlatformPath(*directory, extractionFolderName);
  if (platform::Status unpacked = unzip(archivePath, extractFolder); !unpacked) {
    return platform::fail(unpacked.error());
  }
  const std::string packageFolder =
      platform::joinPlatformPath(extractFolder, platform::updatePackageFolderName);
  if (!platform::isDirectory(packageFolder)) {
    return platform::fail(std::string("更新包结构不正确：") + platform::updatePackageFolderName);
  }

  const std::optional<std::string> workingDirectory = platform::currentDirectory();
  if (!workingDirectory) {
    return platform::lastSystemFailure("getwd", ".");
  }

  auto handedOver = scheduleWindowsUpdate(packageFolder, *workingDirectory, *directory);
  if (!handedOver) return platform::fail(handedOver.error());
  guard.keep();
  return handedOver;
}

}  // namespace update
