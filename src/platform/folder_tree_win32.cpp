#include "platform/folder_tree.h"

#include <vector>

#include "platform/paths.h"
#include "platform/system_error_text.h"
#include "platform/wide_text_win32.h"

namespace platform {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Where the first folder that can be created starts: past "C:\" or "\\server\share\".
size_t firstCreatable(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return path.size() > 2 && isSeparator(path[2]) ? 3 : 2;
  if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
    size_t separators = 0;
    for (size_t i = 2; i < path.size(); ++i) {
      if (isSeparator(path[i]) && ++separators == 2) return i + 1;
    }
    return path.size();
  }
  return isSeparator(path[0]) ? 1 : 0;
}

}  // namespace

core::Status makeFolders(const std::string& path) {
  if (path.empty()) return systemFailure("mkdir", path, ERROR_PATH_NOT_FOUND);
  const size_t start = firstCreatable(path);
  for (size_t i = start; i <= path.size(); ++i) {
    if (i < path.size() && !isSeparator(path[i])) continue;
    if (i == 0 || isSeparator(path[i - 1])) continue;  // no element ends here
    const std::string prefix = path.substr(0, i);
    if (::CreateDirectoryW(widePath(prefix).c_str(), nullptr)) continue;
    const DWORD error = ::GetLastError();
    // An existing folder is fine, whatever CreateDirectoryW says about it.
    if (isFolder(prefix)) continue;
    return systemFailure("mkdir", prefix, error == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : error);
  }
  return {};
}

bool isFolder(const std::string& path) {
  // Follows links and junctions: the attributes of the target, read through an open handle.
  ScopedHandle handle(::CreateFileW(widePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.valid()) return false;
  BY_HANDLE_FILE_INFORMATION information;
  return ::GetFileInformationByHandle(handle.get(), &information) &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

// Removes one entry that is not a real folder (a file, or a link of either kind, which is
// removed itself and never followed). A read-only file loses that attribute first.
DWORD removeEntry(const std::string& path, DWORD attributes) {
  const std::wstring wide = widePath(path);
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    ::SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  const bool removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ::RemoveDirectoryW(wide.c_str())
                                                               : ::DeleteFileW(wide.c_str());
  return removed ? ERROR_SUCCESS : ::GetLastError();
}

}  // namespace

core::Status removeFolderTree(const std::string& path) {
  const DWORD rootAttributes = ::GetFileAttributesW(widePath(path).c_str());
  if (rootAttributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
    return systemFailure("remove", path, error);
  }
  const auto isRealFolder = [](DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  };
  if (!isRealFolder(rootAttributes)) {
    const DWORD error = removeEntry(path, rootAttributes);
    return error == ERROR_SUCCESS ? core::Status() : systemFailure("remove", path, error);
  }

  // Depth first without recursion: a folder is listed (its files removed, its subfolders queued)
  // and removed itself once everything under it is gone. The first failure is reported; the
  // rest is still removed as far as possible.
  DWORD firstError = ERROR_SUCCESS;
  std::string firstFailed;
  const auto note = [&](DWORD error, const std::string& where) {
    if (error != ERROR_SUCCESS && firstError == ERROR_SUCCESS) {
      firstError = error;
      firstFailed = where;
    }
  };
  struct PendingFolder {
    std::string Path;
    bool Listed;
  };
  std::vector<PendingFolder> pending{{path, false}};
  while (!pending.empty()) {
    if (pending.back().Listed) {
      const std::string folder = std::move(pending.back().Path);
      pending.pop_back();
      note(removeEntry(folder, FILE_ATTRIBUTE_DIRECTORY), folder);
      continue;
    }
    pending.back().Listed = true;
    const std::string folder = pending.back().Path;
    WIN32_FIND_DATAW entry;
    const HANDLE listing = ::FindFirstFileExW(widePath(joinPathName(folder, "*")).c_str(),
                                              FindExInfoBasic, &entry, FindExSearchNameMatch,
                                              nullptr, 0);
    if (listing == INVALID_HANDLE_VALUE) continue;
    do {
      const std::wstring_view name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      std::string child = joinPathName(folder, narrow(name));
      if (isRealFolder(entry.dwFileAttributes)) {
        pending.push_back({std::move(child), false});
      } else {
        note(removeEntry(child, entry.dwFileAttributes), child);
      }
    } while (::FindNextFileW(listing, &entry));
    ::FindClose(listing);
  }
  if (firstError != ERROR_SUCCESS) return systemFailure("remove", firstFailed, firstError);
  return {};
}

}  // namespace platform
