/*
 * Decides from an entry's stored name and attributes where it lands, how it is created and whether
 * Windows can hold its name, without touching the disk. The functions share no state and need no
 * order of calls. Containment is a text comparison of two normal forms, the mode comes from
 * attribute bits, and the name check walks the elements one by one.
 */
#include "update/zip_entry.h"

#include "platform/windows_path_clean.h"
#include "text/ascii.h"

namespace update {

std::optional<std::string> containedEntryPath(std::string_view destination, std::string_view name) {
  std::string prefix = platform::cleanWindowsPath(destination);
  // The closing separator ends the comparison at a folder boundary: for "C:\a", the name "../ab/x"
  // resolves to "C:\ab\x", which does not begin with "C:\a\".
  prefix += '\\';
  while (!name.empty() && (name.front() == '/' || name.front() == '\\')) name.remove_prefix(1);
  std::string joined(destination);
  joined += '\\';
  joined += name;
  const std::string target = platform::cleanWindowsPath(joined);
  if (target.size() <= prefix.size() || target.compare(0, prefix.size(), prefix) != 0) {
    return std::nullopt;
  }
  return target.substr(prefix.size());
}

EntryMode entryModeOf(std::string_view name, uint8_t madeBy, uint32_t externalAttributes) {
  constexpr uint8_t madeOnFAT = 0, madeOnUnix = 3, madeOnNTFS = 10, madeOnNTFSAlternate = 11,
                    madeOnVFAT = 14, madeOnMacOS = 19;
  constexpr uint32_t unixTypeMask = 0170000, unixDirectory = 0040000;
  constexpr uint32_t dosReadOnly = 0x01, dosDirectory = 0x10;

  EntryMode mode;
  switch (madeBy) {
    case madeOnUnix:
    case madeOnMacOS: {
      const uint32_t unixMode = externalAttributes >> 16;
      mode.Permissions = unixMode & 0777;
      mode.Directory = (unixMode & unixTypeMask) == unixDirectory;
      break;
    }
    case madeOnFAT:
    case madeOnNTFS:
    case madeOnNTFSAlternate:
    case madeOnVFAT:
      if (externalAttributes & dosDirectory) {
        mode.Directory = true;
        mode.Permissions = 0777;
      } else {
        mode.Permissions = 0666;
      }
      // Applies to folders too: 0666 becomes 0444, and 0777 becomes 0555.
      if (externalAttributes & dosReadOnly) mode.Permissions &= ~0222u;
      break;
    default: break;
  }
  // Comes after the switch so that the slash wins over the attributes; it sets only the flag and
  // leaves the permissions as they are.
  if (!name.empty() && name.back() == '/') mode.Directory = true;
  return mode;
}

bool isWindowsFileName(std::string_view name) {
  static constexpr std::string_view devices[] = {"con", "prn", "aux", "nul"};
  while (!name.empty()) {
    const size_t end = name.find_first_of("/\\");
    const std::string_view element = name.substr(0, end);
    name = end == std::string_view::npos ? std::string_view() : name.substr(end + 1);
    if (element.empty() || element == "." || element == "..") continue;
    for (char c : element) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos) {
        return false;
      }
    }
    if (element.back() == '.' || element.back() == ' ') return false;
    // Cut at the first dot, so "NUL.tar.gz" is compared as "nul".
    std::string stem(element.substr(0, element.find('.')));
    for (char& c : stem) c = text::asciiLower(c);
    for (std::string_view device : devices) {
      if (stem == device) return false;
    }
    // The length test comes first so that stem[3] exists; "com10" and "com0" pass.
    if (stem.size() == 4 && (stem.rfind("com", 0) == 0 || stem.rfind("lpt", 0) == 0) &&
        stem[3] >= '1' && stem[3] <= '9') {
      return false;
    }
  }
  return true;
}

}  // namespace update
