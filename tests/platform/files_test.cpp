/*
 * Checks file sizes, reads at an offset, reads up to a limit and the folder write probe against
 * real files. Each test gets its own new folder with a ten-byte file, "0123456789", so an offset
 * and the digit found there are the same number.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>

namespace platform {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two random numbers keep test processes that run at once out of each other's folders;
    // create_directory gives false for a folder that already exists, which stops the test.
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() /
              ("file-read-test-" + std::to_string(random()) + std::to_string(random()));
    ASSERT_TRUE(std::filesystem::create_directory(folder_));
    path_ = (folder_ / "file.txt").string();
    // The unnamed stream is closed at the end of this statement, so the bytes are in the file
    // before the test body reads them.
    std::ofstream(path_, std::ios::binary) << "0123456789";
  }
  void TearDown() override {
    // With an error code, a failed removal is not thrown out of the teardown.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::filesystem::path folder_;
  std::string path_;
};

TEST_F(FilesTest, Size) {
  core::Expected<std::int64_t> size = fileSize(path_);
  ASSERT_TRUE(size.ok()) << size.error();
  EXPECT_EQ(*size, 10);
  const std::string missing = (folder_ / "missing.txt").string();
  ASSERT_FALSE(fileSize(missing).ok());
  // rfind with position 0 tests for a prefix; the reason after it is the system's and differs
  // between platforms.
  EXPECT_EQ(fileSize(missing).error().rfind("stat " + missing + ": ", 0), 0u);

  // The open file's size is the file's as it is now, not as it was at the open.
  core::Expected<ReadOnlyFile> file = ReadOnlyFile::open(path_);
  ASSERT_TRUE(file.ok()) << file.error();
  EXPECT_EQ(*file->size(path_), 10);
  // Appends through a second handle while the first is open, so a size remembered at the open
  // would still say 10.
  std::ofstream(path_, std::ios::binary | std::ios::app) << "ab";
  EXPECT_EQ(*file->size(path_), 12);
}

TEST_F(FilesTest, PositionedReads) {
  core::Expected<ReadOnlyFile> file = ReadOnlyFile::open(path_);
  ASSERT_TRUE(file.ok()) << file.error();
  char buffer[16];
  EXPECT_EQ(file->readAt(2, buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "234");
  EXPECT_EQ(file->readAt(-5, buffer, 4), 4u);  // below 0 reads at 0
  EXPECT_EQ(std::string(buffer, 4), "0123");
  // The count returned is what tells how much of the buffer is valid; reading at or past the end
  // gives 0 bytes.
  EXPECT_EQ(file->readAt(7, buffer, 16), 3u);  // short at the end
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(file->readAt(10, buffer, 16), 0u);
  EXPECT_EQ(file->readAt(1000, buffer, 16), 0u);

  ReadOnlyFile moved = std::move(*file);  // the handle moves with it
  EXPECT_EQ(moved.readAt(9, buffer, 1), 1u);
  EXPECT_EQ(buffer[0], '9');

  const std::string missing = (folder_ / "missing.txt").string();
  core::Expected<ReadOnlyFile> none = ReadOnlyFile::open(missing);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().rfind("open " + missing + ": ", 0), 0u);
}

TEST_F(FilesTest, WholeFileUpToALimit) {
  core::Expected<std::string> content = readFileUpTo(path_, 100);
  ASSERT_TRUE(content.ok()) << content.error();
  EXPECT_EQ(*content, "0123456789");
  // A limit equal to the size still gives the whole content, a smaller one cuts it without an
  // error, and 0 gives an empty string.
  EXPECT_EQ(*readFileUpTo(path_, 10), "0123456789");
  EXPECT_EQ(*readFileUpTo(path_, 4), "0123");
  EXPECT_EQ(*readFileUpTo(path_, 0), "");

  // Larger than one chunk of growth past the size hint.
  const std::string big((folder_ / "big.txt").string());
  std::ofstream(big, std::ios::binary) << std::string(300000, 'b');
  EXPECT_EQ(readFileUpTo(big, 1000000)->size(), 300000u);
  // The limit holds to the byte in a large file too: nothing is rounded up to a chunk.
  EXPECT_EQ(readFileUpTo(big, 200001)->size(), 200001u);

  const std::string missing = (folder_ / "missing.txt").string();
  ASSERT_FALSE(readFileUpTo(missing, 10).ok());
  EXPECT_EQ(readFileUpTo(missing, 10).error().rfind("open " + missing + ": ", 0), 0u);
}

TEST_F(FilesTest, AFolderIsWritableWhenAFileCanBeMadeRenamedAndRemovedThere) {
  EXPECT_TRUE(isFolderWritable(folder_.string()));
  // The folder held one entry before the probe, so a count of 1 shows that the probe's own file is
  // gone, whatever its name was.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_),
                          std::filesystem::directory_iterator()),
            1)
      << "only file.txt: the probe leaves nothing behind";
  EXPECT_FALSE(isFolderWritable((folder_ / "missing").string()));
  EXPECT_FALSE(isFolderWritable(path_));  // a file, not a folder
}

}  // namespace
}  // namespace platform
