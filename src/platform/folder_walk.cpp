// The tree walk, the same on both systems: a stack of folders still to list, one listing at a
// time. Listing a folder is each system's own (folder_walk_posix.cpp, folder_walk_win32.cpp).
#include "platform/folder_walk.h"

#include <optional>
#include <vector>

#include "platform/files.h"

namespace platform {

// The system's half of the walk, for this file alone: what one path is, and the entries of one
// folder, both without following links.
namespace folder_listing {

// What the path is, a link counting as `other` whatever it points to; nullopt when it cannot be
// inspected (it does not exist, for instance).
std::optional<EntryKind> entryKindWithoutFollowing(const std::string& path);

// Offers each entry of `folder` except "." and ".." to `onEntry`, with its full path (joinPathName
// of the folder and the name) and kind, in the order the system lists them. A folder that cannot
// be listed offers nothing; a failure part-way ends the listing quietly. Once `onEntry` answers
// false the listing ends and returns false; otherwise returns true.
bool listFolder(const std::string& folder,
                const std::function<bool(std::string path, EntryKind kind)>& onEntry);

}  // namespace folder_listing

bool walkFolderTree(const std::string& root,
                    const std::function<void(const std::string&, EntryKind)>& visitor,
                    const std::function<bool()>& stopRequested) {
  std::optional<EntryKind> rootKind = folder_listing::entryKindWithoutFollowing(root);
  if (!rootKind) return true;
  if (*rootKind == EntryKind::other && isFolder(root)) rootKind = EntryKind::folder;
  visitor(root, *rootKind);
  if (*rootKind != EntryKind::folder) return true;

  unsigned untilStopCheck = walkStopInterval;
  std::vector<std::string> pending{root};
  while (!pending.empty()) {
    const std::string folder = std::move(pending.back());
    pending.pop_back();
    const bool listed = folder_listing::listFolder(folder, [&](std::string path, EntryKind kind) {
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
