/*
 * Walks a tree with opendir and readdir, offering each entry as it is read and stacking the
 * folders for later. One folder is read to its end and closed before the next is opened, so a
 * single directory stream is open at a time, however deep the tree.
 */
#include "platform/folder_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

namespace platform {

namespace {

// Some file systems report DT_UNKNOWN for every entry; only then is the extra lstat paid.
EntryKind kindWithoutFollowing(const std::string& path, unsigned char type) {
  if (type == DT_DIR) return EntryKind::folder;
  if (type != DT_UNKNOWN) return EntryKind::other;
  struct stat status;
  if (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return EntryKind::folder;
  return EntryKind::other;
}

std::string joined(const std::string& folder, const char* name) {
  std::string path = folder;
  // The root "/" gives "/etc", not "//etc".
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

}  // namespace

bool walkFolderTree(const std::string& root,
                    const std::function<void(const std::string&, EntryKind)>& visitor,
                    const std::function<bool()>& stopRequested) {
  struct stat status;
  if (::lstat(root.c_str(), &status) != 0) return true;
  if (!S_ISDIR(status.st_mode)) {
    visitor(root, EntryKind::other);
    return true;
  }
  visitor(root, EntryKind::folder);

  unsigned untilStopCheck = walkStopInterval;
  std::vector<std::string> pending{root};
  while (!pending.empty()) {
    std::string folder = std::move(pending.back());
    pending.pop_back();
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) continue;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string_view name = entry->d_name;
      // Entering these two would walk the same folder again or climb out of the tree.
      if (name == "." || name == "..") continue;
      if (stopRequested && --untilStopCheck == 0) {
        untilStopCheck = walkStopInterval;
        if (stopRequested()) {
          ::closedir(listing);
          return false;
        }
      }
      std::string path = joined(folder, entry->d_name);
      EntryKind kind = kindWithoutFollowing(path, entry->d_type);
      visitor(path, kind);
      // The path is moved away here, so the visitor has to run first.
      if (kind == EntryKind::folder) pending.push_back(std::move(path));
    }
    ::closedir(listing);
  }
  return true;
}

}  // namespace platform
