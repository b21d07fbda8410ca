// The Windows side of the file-system layer, run under Wine in CI: Chinese names must survive
// every call (the layer speaks UTF-8 and converts at the system call), produced paths use "\",
// and failures read "<op> <path>: <reason>" with the system's own reason.
#include "platform/files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/folder_walk.h"
#include "platform/system_error_text.h"
#include "windows_test_folder.h"

namespace platform {
namespace {

using WindowsFileSystemTest = WindowsTestFolder;

// The temporary folder comes without a trailing separator, so callers add exactly one. When the
// parent is missing, the error names the wanted folder by its prefix and a "*".
TEST_F(WindowsFileSystemTest, TemporaryFolders) {
  const std::string temporary = systemTemporaryFolder();
  ASSERT_FALSE(temporary.empty());
  EXPECT_NE(temporary.back(), '\\');
  EXPECT_EQ(folder_.rfind(temporary + "\\platform-test-小说-", 0), 0u) << folder_;
  EXPECT_TRUE(isFolder(folder_));

  core::Expected<std::string> missingParent = createTemporaryFolder(pathOf("无此目录"), "x-");
  ASSERT_FALSE(missingParent.ok());
  EXPECT_EQ(missingParent.error().rfind("mkdir " + pathOf("无此目录") + "\\x-*: ", 0), 0u)
      << missingParent.error();
}

TEST_F(WindowsFileSystemTest, ChineseNamesRoundTrip) {
  // The mixed separators must lead to the same folders as backslashes alone, which the check below
  // uses.
  const std::string nested = pathOf("第一卷\\上/下");  // either separator is accepted
  ASSERT_TRUE(makeFolders(nested).ok());
  EXPECT_TRUE(makeFolders(nested).ok()) << "an existing folder is no error";
  EXPECT_TRUE(isFolder(pathOf("第一卷\\上\\下")));

  const std::string file = pathOf("第一卷\\上\\第一章.txt");
  ASSERT_TRUE(writeWholeFile(file, "天地玄黄，宇宙洪荒。", 0644).ok());
  EXPECT_FALSE(isFolder(file));

  core::Expected<std::int64_t> size = fileSize(file);
  ASSERT_TRUE(size.ok()) << size.error();
  // Sizes, offsets and limits count UTF-8 bytes: 10 characters of 3 bytes each make 30, and a
  // limit of 6 gives two characters.
  EXPECT_EQ(*size, 30);
  core::Expected<std::string> content = readFileUpTo(file, 1000);
  ASSERT_TRUE(content.ok()) << content.error();
  EXPECT_EQ(*content, "天地玄黄，宇宙洪荒。");
  EXPECT_EQ(*readFileUpTo(file, 6), "天地");

  core::Expected<ReadOnlyFile> opened = ReadOnlyFile::open(file);
  ASSERT_TRUE(opened.ok()) << opened.error();
  char buffer[6];
  // Byte 15 is where the sixth character starts, so 6 bytes give the sixth and seventh. From byte
  // 27 only the last character's 3 bytes remain.
  ASSERT_EQ(opened->readAt(15, buffer, sizeof buffer), 6u);
  EXPECT_EQ(std::string(buffer, 6), "宇宙");
  EXPECT_EQ(opened->readAt(27, buffer, sizeof buffer), 3u);  // short at the end
  EXPECT_EQ(opened->readAt(-1, buffer, 3), 3u);              // below 0 reads at 0
  EXPECT_EQ(std::string(buffer, 3), "天");

  // The name on disk is the real one, not a code-page rendering of its UTF-8 bytes.
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, folder_.data(),
                                           static_cast<int>(folder_.size()), nullptr, 0);
  // The first call only measures. Given an explicit length instead of -1, it counts no terminating
  // zero, so the string can be appended to directly.
  std::wstring wideFile(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, folder_.data(), static_cast<int>(folder_.size()),
                        wideFile.data(), length);
  wideFile += L"\\\u7b2c\u4e00\u5377\\\u4e0a\\\u7b2c\u4e00\u7ae0.txt";  // \第一卷\上\第一章.txt
  EXPECT_NE(::GetFileAttributesW(wideFile.c_str()), INVALID_FILE_ATTRIBUTES);

  std::vector<std::string> names;
  walkFolderTree(pathOf("第一卷\\上"),
                 [&](const std::string& path, EntryKind) { names.push_back(path); });
  // The walk offers its root as well as what lies below; sorting makes the comparison independent
  // of the order in which the system lists entries.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{pathOf("第一卷\\上"), pathOf("第一卷\\上\\下"),
                                             pathOf("第一卷\\上\\第一章.txt")}));
}

TEST_F(WindowsFileSystemTest, FailuresNameTheStepThePathAndTheSystemsReason) {
  const std::string missing = pathOf("缺少.txt");
  const std::string reason = systemErrorReason(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(reason.empty());
  // System messages normally end in a line break; the reason must come without it to fit at the
  // end of a one-line error.
  EXPECT_NE(reason.back(), '\n');
  EXPECT_EQ(reason.find("error "), std::string::npos) << reason;

  ASSERT_FALSE(fileSize(missing).ok());
  EXPECT_EQ(fileSize(missing).error(), "stat " + missing + ": " + reason);
  ASSERT_FALSE(ReadOnlyFile::open(missing).ok());
  EXPECT_EQ(ReadOnlyFile::open(missing).error(), "open " + missing + ": " + reason);
  ASSERT_FALSE(readFileUpTo(missing, 10).ok());
  EXPECT_EQ(readFileUpTo(missing, 10).error(), "open " + missing + ": " + reason);

  // Here a folder on the way is missing, not the file itself, and Windows reports that with a
  // different code.
  const std::string inMissingFolder = pathOf("无此目录\\a.txt");
  core::Status written = writeWholeFile(inMissingFolder, "x", 0644);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(),
            "open " + inMissingFolder + ": " + systemErrorReason(ERROR_PATH_NOT_FOUND));

  // A file in the way of a folder.
  ASSERT_TRUE(writeWholeFile(pathOf("文件"), "x", 0644).ok());
  core::Status made = makeFolders(pathOf("文件\\子目录"));
  ASSERT_FALSE(made.ok());
  // Only the prefix is compared, so the error may name either the blocking file or the folder
  // wanted below it.
  EXPECT_EQ(made.error().rfind("mkdir " + pathOf("文件"), 0), 0u) << made.error();
}

TEST_F(WindowsFileSystemTest, ReadOnlyFilesAndTreeRemoval) {
  ASSERT_TRUE(makeFolders(pathOf("树\\枝\\叶")).ok());
  ASSERT_TRUE(writeWholeFile(pathOf("树\\只读.txt"), "r", 0444).ok());
  ASSERT_TRUE(writeWholeFile(pathOf("树\\枝\\叶\\普通.txt"), "w", 0644).ok());
  // Without the owner's write bit the file is read-only (the attribute: Wine run as root would
  // let root write it all the same).
  const auto attributes = [](const wchar_t* relative, const std::string& folder) {
    // With -1 the count includes the terminating zero, hence length - 1 below; the second call
    // writes that zero over the string's own terminator.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, folder.c_str(), -1, nullptr, 0);
    std::wstring path(static_cast<size_t>(length - 1), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, folder.c_str(), -1, path.data(), length);
    return ::GetFileAttributesW((path + relative).c_str());
  };
  // Modes are given as on POSIX: 0444 has no owner write bit and sets the attribute, 0644 has it
  // and leaves the attribute clear.
  EXPECT_TRUE(attributes(L"\\\u6811\\\u53ea\u8bfb.txt", folder_) & FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(attributes(L"\\\u6811\\\u679d\\\u53f6\\\u666e\u901a.txt", folder_) &
               FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(*readFileUpTo(pathOf("树\\只读.txt"), 10), "r");

  // Windows refuses a plain delete of a read-only file, so the tree holds one that the removal has
  // to cope with, besides nested folders.
  ASSERT_TRUE(removeWithContents(pathOf("树")).ok());
  EXPECT_FALSE(isFolder(pathOf("树")));
  EXPECT_FALSE(fileSize(pathOf("树\\只读.txt")).ok());
  // Removing twice succeeds, so cleanup code need not check first whether the tree exists.
  EXPECT_TRUE(removeWithContents(pathOf("树")).ok()) << "a missing tree is no error";
}

TEST_F(WindowsFileSystemTest, PathsLongerThanTheClassicLimit) {
  std::string deep = folder_;
  while (deep.size() < 400) deep += "\\很长的文件夹名字";
  ASSERT_TRUE(makeFolders(deep).ok());
  const std::string file = deep + "\\章节.txt";
  ASSERT_TRUE(writeWholeFile(file, "深处", 0644).ok());
  // Two characters of 3 bytes each.
  EXPECT_EQ(*fileSize(file), 6);
  EXPECT_EQ(*readFileUpTo(file, 100), "深处");
  bool seen = false;
  // The walk starts at the top folder and so must descend through every level; "seen ||" keeps a
  // hit when later entries differ.
  walkFolderTree(folder_, [&](const std::string& path, EntryKind) { seen = seen || path == file; });
  EXPECT_TRUE(seen);
  // Every level has the same name, so this path is the topmost one and its removal takes the whole
  // chain.
  ASSERT_TRUE(removeWithContents(pathOf("很长的文件夹名字")).ok());
  EXPECT_FALSE(isFolder(pathOf("很长的文件夹名字")));
}

}  // namespace
}  // namespace platform
