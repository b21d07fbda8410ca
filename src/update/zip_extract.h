// Unpacking the update package.
#pragma once

#include <string>

#include "core/expected.h"

namespace update {

// Unpacks the ZIP archive at `archivePath` into `destination`, which need not exist: it comes
// into being with the first entry written into it (an archive without entries creates nothing).
//
// Entries are handled in central-directory order, their names read as stored (never re-encoded).
// An entry that would land anywhere but strictly inside the destination (containedEntryPath)
// stops the extraction with "更新包包含非法路径：<name as stored>". Directories are made with their
// missing parents (mode 0755); each file is streamed into place with the mode of entryModeOf,
// its size and CRC-32 checked against what the archive declares.
//
// Before anything is written, the archive is refused when its entries share or overlap data,
// hold more than 10000 entries or more than 1 GiB unpacked in all (zip_layout.h).
//
// Returns the first failure: the archive cannot be opened or read (libzip's words), a checksum or
// size mismatch, a folder or file that cannot be created or written. Entries written before a
// failure stay; the caller removes the whole folder. Streams and the archive are closed on every
// way out.
//
// With EntryNames::windows, an entry whose name Windows cannot give a file (isWindowsFileName) is
// refused before anything is written: "更新包包含 Windows 不能使用的文件名：<name as stored>".
enum class EntryNames { any, windows };
core::Status unzip(const std::string& archivePath, const std::string& destination,
                   EntryNames names = EntryNames::any);

}  // namespace update
