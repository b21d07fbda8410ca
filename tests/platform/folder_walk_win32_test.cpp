// The Windows side of the folder walk, run under Wine: the paths it offers use "\".
#include "platform/folder_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "windows_test_folder.h"

namespace platform {
namespace {

using WindowsFolderWalkTest = WindowsTestFolder;

TEST_F(WindowsFolderWalkTest, WalkOffersFoldersAndFilesWithBackslashes) {
  ASSERT_TRUE(makeFolders(pathOf("a\\b")).ok());
  ASSERT_TRUE(writeWholeFile(pathOf("a\\b\\c.txt"), "", 0644).ok());
  ASSERT_TRUE(writeWholeFile(pathOf("x.txt"), "x", 0644).ok());
  std::vector<std::pair<std::string, EntryKind>> seen;
  walkFolderTree(folder_ + "\\",
                 [&](const std::string& path, EntryKind kind) { seen.emplace_back(path, kind); });
  std::sort(seen.begin(), seen.end());
  const std::vector<std::pair<std::string, EntryKind>> expected = {
      {folder_ + "\\", EntryKind::folder}, {pathOf("a"), EntryKind::folder},
      {pathOf("a\\b"), EntryKind::folder}, {pathOf("a\\b\\c.txt"), EntryKind::other},
      {pathOf("x.txt"), EntryKind::other},
  };
  EXPECT_EQ(seen, expected);

  // A root that is a file is offered as it is; a missing root offers nothing.
  seen.clear();
  walkFolderTree(pathOf("x.txt"),
                 [&](const std::string& path, EntryKind kind) { seen.emplace_back(path, kind); });
  EXPECT_EQ(seen,
            (std::vector<std::pair<std::string, EntryKind>>{{pathOf("x.txt"), EntryKind::other}}));
  seen.clear();
  walkFolderTree(pathOf("无"),
                 [&](const std::string& path, EntryKind kind) { seen.emplace_back(path, kind); });
  EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace platform
