// What only POSIX shows of an extraction: permission bits, names as raw bytes, errno texts.
#include "update/zip_extract.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "unzip_test_fixture.h"

namespace update {
namespace {

using testing::unixDirectory;
using testing::unixFile;
using testing::ZipEntry;

// Fixes the umask at 022 for each test, because the modes of created files and folders depend on
// it. The umask belongs to the whole process, so leaving it changed would alter the tests that run
// afterwards.
class UnzipPosixTest : public testing::UnzipTest {
 protected:
  void SetUp() override {
    UnzipTest::SetUp();
    // umask returns the value it replaces, which is the only way to learn it here.
    previousUmask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(previousUmask_);
    UnzipTest::TearDown();
  }

 private:
  mode_t previousUmask_ = 0;
};

TEST_F(UnzipPosixTest, AppliesThePermissionsOfEachEntry) {
  // Starts from a Unix entry and replaces the system and the attributes, to get entries as other
  // systems would write them.
  auto entry = [](std::string name, uint8_t madeBy, uint32_t attributes) {
    ZipEntry made = unixFile(std::move(name), "x");
    made.MadeBy = madeBy;
    made.ExternalAttributes = attributes;
    return made;
  };
  ASSERT_TRUE(unpack({
                         unixDirectory("folder/"),
                         unixFile("folder/run.sh", "#!/bin/sh\n", 0755),
                         unixFile("folder/data.txt", "x", 0644),
                         unixFile("folder/locked.txt", "x", 0444),
                         unixFile("nested/without/entries.txt", "x", 0600),
                         entry("fat-ro.txt", 0, 0x01),
                         entry("ntfs.txt", 10, 0x20),
                         entry("ntfs-folder", 11, 0x10),
                         entry("other.txt", 6, 0xFFFFFFFF),
                     })
                  .ok());
  // The expected modes include the umask: a writable NTFS file has 0666 and ends as 0644, an NTFS
  // folder goes from 0777 to 0755. The "nested" folders have no entry and get 0755 rather than the
  // 0600 of the file inside them.
  struct {
    const char* Name;
    unsigned Permissions;
  } cases[] = {
      {"folder", 0755},
      {"folder/run.sh", 0755},
      {"folder/data.txt", 0644},
      {"folder/locked.txt", 0444},
      {"nested", 0755},
      {"nested/without", 0755},
      {"nested/without/entries.txt", 0600},
      {"fat-ro.txt", 0444},
      {"ntfs.txt", 0644},
      {"ntfs-folder", 0755},
      {"other.txt", 0},
  };
  for (const auto& c : cases) {
    // stat needs no right to read the file itself, so even mode 0 can be checked. A missing file
    // gives 07777 + 1, which matches no row.
    EXPECT_EQ(permissionsOf(extracted(c.Name)), c.Permissions) << c.Name;
  }
}

TEST_F(UnzipPosixTest, WritesNamesAsStoredWithoutReencoding) {
  // "中文.txt" in GB18030, without the UTF-8 flag: a reader that decodes names as CP437 would
  // write different bytes.
  const std::string name = "\xd6\xd0\xce\xc4.txt";
  ASSERT_TRUE(unpack({unixFile(name, "raw")}).ok());
  EXPECT_EQ(readFile(extracted(name)), "raw");
}

// Entries are written in order, so "a" is already a file when "a/b.txt" needs a folder of that
// name. The error gives the failed step, the full path and the system's text for ENOTDIR.
TEST_F(UnzipPosixTest, PassesUpTheFileSystemsFailures) {
  // A file where a folder must go.
  EXPECT_EQ(unpack({unixFile("a", "file"), unixFile("a/b.txt", "x")}).error(),
            "mkdir " + extracted("a") + ": Not a directory");
}

}  // namespace
}  // namespace update
