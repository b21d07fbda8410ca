// The tree walk, the same on both systems: a stack of folders still to list, one listing at a
// time (folder_listing_posix.cpp, folder_listing_win32.cpp).
#include "platform/folder_walk.h"

#include <vector>

#include "platform/files.h"
#include "platform/folder_listing.h"

namespace platform {

bool walkFolderTree(const std::string& root,
                    const std::function<void(const std::string&, EntryKind)>& visitor,
                    const std::function<bool()>& stopRequested) {
  std::optional<EntryKind> rootKind = entryKindWithoutFollowing(root);
  if (!rootKind) return true;
  if (*rootKind == EntryKind::other && isFolder(root)) rootKind = EntryKind::folder;
  visitor(root, *rootKind);
  if (*rootKind != EntryKind::folder) return true;

  unsigned untilStopCheck = walkStopInterval;
  std::vector<std::string> pending{root};
  while (!pending.empty()) {
    const std::string folder = std::move(pending.back());
    pending.pop_back();
    const bool listed = listFolder(folder, [&](std::string path, EntryKind kind) {
      if (stopRequested && --untilStopCheck == 0) {
        untilStopCheck = walkStopInterval;
        if (stopRequested()) return false;
      }
      visitor(path, kind);
      if (kind == EntryKind::folder) pending.push_back(std::move(path));
      return true;
    });
    if (!listed) return false;
  }
  return true;
}

}  // namespace platform
