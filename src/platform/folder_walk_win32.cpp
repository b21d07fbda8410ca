/*
 * Walks a tree with the FindFirstFileExW family, offering each entry as it is read and stacking
 * the real folders for later. One search handle is open at a time, because a folder is read to its
 * end and closed before the next is taken from the stack.
 */
#include "platform/folder_walk.h"

#include <vector>

#include "platform/wide_text_win32.h"

namespace platform {

namespace {

// A reparse point (symbolic link, junction, mount point, ...) is a link for the walk: it is
// offered but never entered, whatever it points to.
EntryKind kindOf(DWORD attributes) {
  // A junction carries both attributes and so counts as `other`; entering one that points to a
  // parent folder would never end.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return EntryKind::folder;
  }
  return EntryKind::other;
}

std::string joined(const std::string& folder, std::string_view name) {
  std::string path = folder;
  // Either separator is accepted at the end, so "D:/" gains no second one.
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path.push_back('\\');
  path.append(name);
  return path;
}

}  // namespace

bool walkFolderTree(const std::string& root,
                    const std::function<void(const std::string&, EntryKind)>& visitor,
                    const std::function<bool()>& stopRequested) {
  // GetFileAttributesW describes a link itself, not its target.
  const DWORD rootAttributes = ::GetFileAttributesW(widePath(root).c_str());
  if (rootAttributes == INVALID_FILE_ATTRIBUTES) return true;
  if (kindOf(rootAttributes) != EntryKind::folder) {
    visitor(root, EntryKind::other);
    return true;
  }
  visitor(root, EntryKind::folder);

  unsigned untilStopCheck = walkStopInterval;
  std::vector<std::string> pending{root};
  while (!pending.empty()) {
    std::string folder = std::move(pending.back());
    pending.pop_back();
    WIN32_FIND_DATAW entry;
    // The "*" pattern matches every entry. FindExInfoBasic leaves out the short 8.3 names, which
    // nothing here reads.
    const HANDLE listing =
        ::FindFirstFileExW(widePath(joined(folder, "*")).c_str(), FindExInfoBasic, &entry,
                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (listing == INVALID_HANDLE_VALUE) continue;
    // The opening call has already filled in the first entry, so the body runs before
    // FindNextFileW.
    do {
      const std::wstring_view name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      if (stopRequested && --untilStopCheck == 0) {
        untilStopCheck = walkStopInterval;
        if (stopRequested()) {
          ::FindClose(listing);
          return false;
        }
      }
      std::string path = joined(folder, narrow(name));
      // The attributes arrive with the listing, which saves a system call per entry.
      const EntryKind kind = kindOf(entry.dwFileAttributes);
      visitor(path, kind);
      if (kind == EntryKind::folder) pending.push_back(std::move(path));
    } while (::FindNextFileW(listing, &entry));
    ::FindClose(listing);
  }
  return true;
}

}  // namespace platform
