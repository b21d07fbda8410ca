// The listing of one folder, the system's half of the walk (declared in folder_walk.cpp, which
// alone uses it).
#include "platform/folder_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>
#include <string_view>

#include "platform/paths.h"

namespace platform::folder_listing {

namespace {

// Some file systems report DT_UNKNOWN for every entry; only then is the extra lstat paid.
EntryKind kindWithoutFollowing(const std::string& path, unsigned char type) {
  if (type == DT_DIR) return EntryKind::folder;
  if (type != DT_UNKNOWN) return EntryKind::other;
  struct stat status;
  if (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return EntryKind::folder;
  return EntryKind::other;
}

}  // namespace

std::optional<EntryKind> entryKindWithoutFollowing(const std::string& path) {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
  return S_ISDIR(status.st_mode) ? EntryKind::folder : EntryKind::other;
}

bool listFolder(const std::string& folder,
                const std::function<bool(std::string path, EntryKind kind)>& onEntry) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return true;
  bool complete = true;
  // readdir is safe on a stream that no other thread reads, as this one is.
  while (const dirent* entry = ::readdir(listing)) {  // NOLINT(concurrency-mt-unsafe)
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = joinPathName(folder, entry->d_name);
    const EntryKind kind = kindWithoutFollowing(path, entry->d_type);
    if (!onEntry(std::move(path), kind)) {
      complete = false;
      break;
    }
  }
  ::closedir(listing);
  return complete;
}

}  // namespace platform::folder_listing
