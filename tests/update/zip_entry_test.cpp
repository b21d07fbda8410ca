/*
 * Tests the decisions made about a zip entry before anything is written: where its name leads,
 * whether it is a folder and with which permissions, and whether Windows could create a file of
 * that name. The three functions work on text and header numbers alone, so the cases need no disk
 * and the Windows rules can be checked on any system.
 */
#include "update/zip_entry.h"

#include <gtest/gtest.h>

namespace update {
namespace {

// The name is resolved against the destination, and the result must lie below it; what comes back
// is the rest of the path, with backslashes. "../../u/extract/a.txt" climbs to C:\Temp and comes
// back in, leaving "a.txt". "./" ends at the destination itself and gives nothing.
TEST(ContainedEntryPathTest, UsesTheWindowsNormalFormOfTheDestination) {
  struct {
    const char* Destination;
    const char* Name;
    std::optional<std::string> Expected;
  } cases[] = {
      {"C:\\Temp\\u\\extract", "MorvaneLocalPlugin-Windows/bin/app.exe",
       "MorvaneLocalPlugin-Windows\\bin\\app.exe"},
      {"C:/Temp//u/./extract/", "a\\b/c.txt", "a\\b\\c.txt"},
      {"C:\\Temp\\u\\extract", "\\\\a.txt", "a.txt"},
      {"C:\\Temp\\u\\extract", "x/./y/../z.txt", "x\\z.txt"},
      {"C:\\Temp\\u\\extract", "../extract-evil/a.txt",
       std::nullopt},  // a sibling sharing the prefix
      {"C:\\Temp\\u\\extract", "../../u/extract/a.txt", "a.txt"},
      {"C:\\Temp\\u\\extract", "x/../..", std::nullopt},
      {"C:\\Temp\\u\\extract", "Extract/../../EXTRACT/a.txt", std::nullopt},  // case counts
      {"/tmp/u/extract", "d/e.txt", "d\\e.txt"},
      {"/tmp/u/extract", "./", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Destination) + " + " + c.Name);
    EXPECT_EQ(containedEntryPath(c.Destination, c.Name), c.Expected);
  }
}

// For systems 3 and 19 the mode is in the upper 16 bits, cut to its last nine. For 0, 10, 11 and
// 14 the low bits count: 0x01 is read-only and 0x10 a folder, so 0x11 gives a folder with 0555.
// Other systems give no permissions at all. A trailing slash makes a folder even where the mode
// says regular file.
TEST(EntryModeTest, FollowsTheSystemThatMadeTheEntry) {
  struct {
    const char* Name;
    uint8_t MadeBy;
    uint32_t Attributes;
    bool Directory;
    unsigned Permissions;
  } cases[] = {
      {"run.sh", 3, 0100755u << 16, false, 0755},
      {"setuid", 3, 0104755u << 16, false, 0755},  // only the permission bits
      {"folder", 3, 0040700u << 16, true, 0700},
      {"mac.txt", 19, 0100600u << 16, false, 0600},
      {"fat.txt", 0, 0x20, false, 0666},
      {"fat-ro.txt", 0, 0x21, false, 0444},
      {"fat-folder", 0, 0x10, true, 0777},
      {"fat-ro-folder", 14, 0x11, true, 0555},
      {"ntfs.txt", 10, 0x00, false, 0666},
      {"ntfs-alt.txt", 11, 0x01, false, 0444},
      {"amiga.txt", 1, 0xFFFFFFFF, false, 0},
      {"named-folder/", 1, 0, true, 0},
      {"named-folder/", 3, 0100644u << 16, true, 0644},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const EntryMode mode = entryModeOf(c.Name, c.MadeBy, c.Attributes);
    EXPECT_EQ(mode.Directory, c.Directory);
    EXPECT_EQ(mode.Permissions, c.Permissions);
  }
}

// Names a user's folders hold are carried as they are; only what Windows cannot give a file is
// refused.
TEST(WindowsFileNameTest, RefusesOnlyWhatWindowsCannotName) {
  // A device name counts only as the whole text before the first dot, so "console", "COM10" and
  // "nul-ish" pass. "." and ".." pass although they end in a dot.
  for (const char* name :
       {"MorvaneLocalPlugin-Windows/start-windows.bat", "子文件夹 & (x) 100%!/名字 ^!%.txt",
        "a/./b/../c.txt", "dir/", "console/file", "COM0.txt", "COM10", "nul-ish.txt", ".hidden",
        "a\\b.txt"}) {
    EXPECT_TRUE(isWindowsFileName(name)) << name;
  }
  // Every part of the path is judged, folders included, and device names match in either case:
  // "aux.tar.gz" is refused for its "aux".
  for (const char* name :
       {"a/b:stream.txt", "a/what?.txt", "a/star*.txt", "a/\"q\".txt", "a/<x>.txt", "a/p|q",
        "a/tab\t.txt", "a/trailing.", "a/trailing ", "trailing./b.txt", "CON", "a/con.txt", "Nul",
        "aux.tar.gz", "con.d/file", "prn/x", "COM1.log", "lpt9"}) {
    EXPECT_FALSE(isWindowsFileName(name)) << name;
  }
}

}  // namespace
}  // namespace update
