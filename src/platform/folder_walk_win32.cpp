// The listing of one folder, the system's half of the walk (declared in folder_walk.cpp, which
// alone uses it).
#include "platform/folder_walk.h"

#include <optional>
#include <string_view>

#include "platform/paths.h"
#include "platform/wide_text_win32.h"

namespace platform::folder_listing {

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

}  // namespace

std::optional<EntryKind> entryKindWithoutFollowing(const std::string& path) {
  // GetFileAttributesW describes a link itself, not its target.
  const DWORD attributes = ::GetFileAttributesW(widePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return kindOf(attributes);
}

bool listFolder(const std::string& folder,
                const std::function<bool(std::string path, EntryKind kind)>& onEntry) {
  WIN32_FIND_DATAW entry;
  const HANDLE listing =
      ::FindFirstFileExW(widePath(joinPathName(folder, "*")).c_str(), FindExInfoBasic, &entry,
                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (listing == INVALID_HANDLE_VALUE) return true;
  bool complete = true;
  do {
    const std::wstring_view name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    if (!onEntry(joinPathName(folder, narrow(name)), kindOf(entry.dwFileAttributes))) {
      complete = false;
      break;
    }
  } while (::FindNextFileW(listing, &entry));
  ::FindClose(listing);
  return complete;
}

}  // namespace platform::folder_listing
