#include "platform/files.h"

#include <windows.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/system_error_text.h"
#include "platform/wide_text_win32.h"

namespace platform {

namespace {

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

constexpr DWORD shareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

constexpr DWORD largestRead = 1u << 30;

DWORD readLength(std::size_t length) {
  return static_cast<DWORD>(std::min<std::size_t>(length, largestRead));
}

}  // namespace

core::Expected<std::int64_t> fileSize(const std::string& path) {
  // Opening the file (only for its attributes, so a file locked by another program still
  // answers) follows symbolic links and junctions to their target, as the size must.
  // GetFileSizeEx, not GetFileInformationByHandle: that one also asks for the volume's serial
  // number, which under Wine is a request to its mount manager, another process.
  ScopedHandle file(::CreateFileW(widePath(path).c_str(), FILE_READ_ATTRIBUTES, shareEverything,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return lastSystemFailure("stat", path);
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(file.get(), &size)) return lastSystemFailure("stat", path);
  return static_cast<std::int64_t>(size.QuadPart);
}

core::Expected<ReadOnlyFile> ReadOnlyFile::open(const std::string& path) {
  const HANDLE handle = ::CreateFileW(widePath(path).c_str(), GENERIC_READ, shareEverything,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return lastSystemFailure("open", path);
  return ReadOnlyFile(reinterpret_cast<std::intptr_t>(handle));
}

core::Expected<std::int64_t> ReadOnlyFile::size(const std::string& path) {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(native(handle_), &size)) return lastSystemFailure("stat", path);
  return static_cast<std::int64_t>(size.QuadPart);
}

void ReadOnlyFile::closeHandle(std::intptr_t handle) { ::CloseHandle(native(handle)); }

std::size_t ReadOnlyFile::readOnceAt(std::int64_t position, char* buffer, std::size_t length) {
  // The position is set, then read from, rather than given in an OVERLAPPED: a read with an
  // OVERLAPPED may have to be reported to a completion port, and under Wine finding out is a
  // round trip to its server on every read. The handle is used by one thread at a time.
  LARGE_INTEGER at;
  at.QuadPart = position;
  if (!::SetFilePointerEx(native(handle_), at, nullptr, FILE_BEGIN)) return 0;
  DWORD obtained = 0;
  if (!::ReadFile(native(handle_), buffer, readLength(length), &obtained, nullptr)) return 0;
  return obtained;
}

std::size_t ReadOnlyFile::sizeHint() {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(native(handle_), &size) || size.QuadPart <= 0) return 0;
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(size.QuadPart), SIZE_MAX));
}

core::Expected<std::size_t> ReadOnlyFile::readOnce(const std::string& path, char* buffer,
                                                   std::size_t length) {
  DWORD obtained = 0;
  if (!::ReadFile(native(handle_), buffer, readLength(length), &obtained, nullptr)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA) {
      return std::size_t{0};
    }
    return systemFailure("read", path, static_cast<long>(error));
  }
  return std::size_t{obtained};
}

core::Expected<OutputFile> OutputFile::create(const std::string& path, unsigned mode) {
  // Windows keeps no permission bits; a file whose owner may not write it is made read-only.
  const DWORD attributes = (mode & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
  const HANDLE handle =
      ::CreateFileW(widePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, CREATE_ALWAYS, attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return lastSystemFailure("open", path);
  return OutputFile(path, reinterpret_cast<std::intptr_t>(handle));
}

core::Status OutputFile::write(std::string_view data) {
  while (!data.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(native(handle_), data.data(), chunk, &written, nullptr)) {
      return lastSystemFailure("write", path_);
    }
    data.remove_prefix(written);
  }
  return {};
}

core::Status OutputFile::close() {
  if (handle_ == -1) return {};
  const HANDLE handle = native(std::exchange(handle_, -1));
  if (!::CloseHandle(handle)) return lastSystemFailure("close", path_);
  return {};
}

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

core::Status removeWithContents(const std::string& path) {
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
    const HANDLE listing =
        ::FindFirstFileExW(widePath(joinPathName(folder, "*")).c_str(), FindExInfoBasic, &entry,
                           FindExSearchNameMatch, nullptr, 0);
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

core::Status removeEmptyFolder(const std::string& path) {
  if (!::RemoveDirectoryW(widePath(path).c_str())) return lastSystemFailure("rmdir", path);
  return {};
}

bool isFolderWritable(const std::string& folder) {
  const std::string prefix =
      joinPathName(folder, "morvane-write-check-" + std::to_string(currentProcessId()));
  const std::wstring created = widePath(prefix + "-a");
  const std::wstring renamed = widePath(prefix + "-b");
  const HANDLE file = ::CreateFileW(created.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  bool writable = file != INVALID_HANDLE_VALUE;
  if (writable) ::CloseHandle(file);
  if (writable && !::MoveFileExW(created.c_str(), renamed.c_str(), 0)) {
    writable = false;
    ::DeleteFileW(created.c_str());
  }
  if (writable && !::DeleteFileW(renamed.c_str())) writable = false;
  return writable;
}

core::Status flushFile(const std::string& path) {
  ScopedHandle file(::CreateFileW(widePath(path).c_str(), GENERIC_WRITE, shareEverything, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    // A read-only file cannot be opened for writing, which flushing needs: its attribute is
    // set aside for the flush.
    const DWORD attributes = ::GetFileAttributesW(widePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0) {
      return lastSystemFailure("flush", path);
    }
    ::SetFileAttributesW(widePath(path).c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    core::Status flushed = flushFile(path);
    ::SetFileAttributesW(widePath(path).c_str(), attributes);
    return flushed;
  }
  if (!::FlushFileBuffers(file.get())) return lastSystemFailure("flush", path);
  return {};
}

core::Status flushFolder(const std::string&) { return {}; }

core::Status replaceFile(const std::string& from, const std::string& to) {
  const std::wstring target = widePath(to);
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    ::SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  if (!::MoveFileExW(widePath(from).c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return lastSystemFailure("rename", from);
  }
  return {};
}

core::Status linkOrCopyFile(const std::string& existing, const std::string& copy) {
  if (::CreateHardLinkW(widePath(copy).c_str(), widePath(existing).c_str(), nullptr)) return {};
  if (::GetLastError() == ERROR_ALREADY_EXISTS) return lastSystemFailure("link", copy);
  // Copied under another name and renamed when whole, so that `copy` never names a part.
  const std::string part = copy + ".part";
  if (core::Status copied = copyFile(existing, part); !copied) return copied;
  return replaceFile(part, copy);
}

core::Status copyFile(const std::string& from, const std::string& to) {
  if (!::CopyFileW(widePath(from).c_str(), widePath(to).c_str(), FALSE)) {
    return lastSystemFailure("copy", from);
  }
  return flushFile(to);
}

PathKind pathKind(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(widePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::missing;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return PathKind::other;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PathKind::folder;
  return PathKind::file;
}

core::Expected<std::uint64_t> freeSpace(const std::string& folder) {
  ULARGE_INTEGER available;
  if (!::GetDiskFreeSpaceExW(widePath(folder).c_str(), &available, nullptr, nullptr)) {
    return lastSystemFailure("statfs", folder);
  }
  return static_cast<std::uint64_t>(available.QuadPart);
}

core::Expected<std::optional<FileLock>> FileLock::tryTake(const std::string& path, Mode mode) {
  // Hidden when it is made: a file of the update's own, which the user need not see.
  const HANDLE file =
      ::CreateFileW(widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, shareEverything, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lastSystemFailure("open", path);
  OVERLAPPED at{};
  const DWORD flags =
      LOCKFILE_FAIL_IMMEDIATELY | (mode == Mode::exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (!::LockFileEx(file, flags, 0, 1, 0, &at)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
      return std::optional<FileLock>();
    return systemFailure("lock", path, error);
  }
  return std::optional<FileLock>(FileLock(reinterpret_cast<std::intptr_t>(file)));
}

FileLock::~FileLock() {
  if (handle_ != -1) ::CloseHandle(native(handle_));  // the lock goes with the handle
}

std::string systemTemporaryFolder() {
  // GetTempPathW reads TMP, TEMP and USERPROFILE in that order and ends the folder with "\".
  std::wstring folder(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD length = ::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0) return std::string();
    if (length < folder.size()) {
      folder.resize(length);
      break;
    }
    folder.resize(length + 1);
  }
  if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();  // but keep "C:\"
  return narrow(folder);
}

core::Expected<std::string> createTemporaryFolder(const std::string& parent,
                                                  const std::string& prefix) {
  const std::string base = joinPathName(parent, prefix);
  std::random_device seed;  // the system's random source, so that names are not guessable
  std::mt19937 random(seed());
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = base + std::to_string(random());
    if (::CreateDirectoryW(widePath(path).c_str(), nullptr)) return path;
    error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS) break;
  }
  return systemFailure("mkdir", base + "*", error);
}

std::optional<std::string> workingFolder() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) {
      buffer.resize(length);
      return narrow(buffer);
    }
    buffer.resize(length);
  }
}

}  // namespace platform
