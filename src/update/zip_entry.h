// What the extraction decides for one ZIP entry from its stored name and attributes: where it
// may land, and with which mode. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace update {

// The entry's path below the destination folder, elements separated by "\", when the entry
// lands strictly inside that folder; nullopt when it does not.
//
// The test works on the Windows normal form (platform::cleanWindowsPath) on every platform, so
// "/" and "\" both separate: the target is the destination, one "\", and the name without its
// leading separators, brought to normal form; it must begin, byte for byte, with the normal form
// of the destination followed by one "\". So "../x" is refused, and so are names that resolve to
// the destination itself ("", ".", "./", "a/.."), while "a/../b.txt" gives "b.txt".
std::optional<std::string> containedEntryPath(std::string_view destination, std::string_view name);

// Whether every element of an entry's name (split at "/" and "\") is a name Windows can give a
// file: none of the characters < > : " | ? * or a control character (":" would name a stream of
// another file), no trailing dot or space (Windows drops them, so two names become one), and
// not a device name (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, with any extension, in any case).
// Empty elements and "." or ".." are left to containedEntryPath.
bool isWindowsFileName(std::string_view name);

// How an entry is created.
struct EntryMode {
  bool Directory = false;
  unsigned Permissions = 0;  // octal permission bits for a file
};

// The mode of an entry from its name, the system that made it (the high byte of "version made
// by") and its external attributes:
// - Unix (3) and macOS (19): the Unix mode in the upper 16 bits: its permission bits, and a
//   directory when its type is a directory;
// - FAT (0), NTFS (10), VFAT (14), and 11, which some tools write for NTFS: 0666, or a directory
//   with 0777 when the directory attribute (0x10) is set; the read-only attribute (0x01) removes
//   the write bits (0222);
// - any other system: no permission bits.
// A name that ends in "/" is always a directory.
EntryMode entryModeOf(std::string_view name, uint8_t madeBy, uint32_t externalAttributes);

}  // namespace update
