/*
 * Runs a table of paths through hasTxtExtension and compares each verdict.
 */
#include "library/folder_scan.h"

#include <gtest/gtest.h>

namespace library {
namespace {

TEST(FolderScanTest, TxtExtensionOfTheFinalElementInAnyCase) {
  // "/a/.txt" counts although the name is nothing but the extension;
  // std::filesystem::path::extension would return an empty one there.
  const std::pair<const char*, bool> cases[] = {
      {"/a/b.txt", true},      {"/a/b.TXT", true},     {"/a/b.TxT", true},  {"/a/.txt", true},
      {"/a/b.txt.bak", false}, {"/a/b.md", false},     {"/a.txt/b", false}, {"/a/b", false},
      {"C:\\a.txt\\b", false}, {"C:\\a\\b.txt", true}, {"/a/btxt", false},  {"/a/b.txtx", false},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(hasTxtExtension(path), expected) << path;
}

}  // namespace
}  // namespace library
