#include "update/zip_extract.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "update_test_folder.h"
#include "zip_fixture.h"

namespace update {
namespace {

using testing::unixDirectory;
using testing::unixFile;
using testing::zipArchive;
using testing::zipEntry;

class UnzipTest : public testing::UpdateFolderTest {
 protected:
  void SetUp() override {
    UpdateFolderTest::SetUp();
    previousUmask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(previousUmask_);
    UpdateFolderTest::TearDown();
  }

  // Writes the archive into the folder and unpacks it into "<folder>/out".
  platform::Status unpack(const std::vector<zipEntry>& entries) {
    return unzip(writeFile("package.zip", zipArchive(entries)), destination());
  }
  std::string destination() const { return pathOf("out"); }
  std::string extracted(std::string_view name) const { return destination() + "/" + std::string(name); }

 private:
  mode_t previousUmask_ = 0;
};

TEST_F(UnzipTest, WritesFilesAndFoldersInArchiveOrder) {
  std::string big(300 * 1024, '\0');  // several read chunks, deflated
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 5);
  zipEntry deflated = unixFile("MorvaneLocalPlugin-Linux/bin/morvane-local-plugin", big, 0755);
  deflated.Deflate = true;

  ASSERT_TRUE(unpack({
      unixDirectory("MorvaneLocalPlugin-Linux/"),
      deflated,
      unixFile("MorvaneLocalPlugin-Linux/x/y/z.txt", "deep"),       // no folder entries of its own
      unixFile("MorvaneLocalPlugin-Linux/readme.txt", "first"),
      unixFile("MorvaneLocalPlugin-Linux/readme.txt", "second"),    // the later entry wins
      unixFile("MorvaneLocalPlugin-Linux/locked.txt", "ro", 0444),
      unixFile("/rooted.txt", "leading separator dropped"),
      unixFile("a/../b.txt", "resolved inside"),
      unixFile("win\\style.txt", "backslash separates"),
      unixDirectory("empty/"),
  }).ok());

  const std::string package = extracted("MorvaneLocalPlugin-Linux");
  EXPECT_EQ(readFile(package + "/bin/morvane-local-plugin"), big);
  EXPECT_EQ(permissionsOf(package + "/bin/morvane-local-plugin"), 0755u);
  EXPECT_EQ(readFile(package + "/x/y/z.txt"), "deep");
  EXPECT_EQ(permissionsOf(package + "/x"), 0755u);
  EXPECT_EQ(readFile(package + "/readme.txt"), "second");
  EXPECT_EQ(permissionsOf(package + "/readme.txt"), 0644u);
  EXPECT_EQ(permissionsOf(package + "/locked.txt"), 0444u);
  EXPECT_EQ(readFile(extracted("rooted.txt")), "leading separator dropped");
  EXPECT_EQ(readFile(extracted("b.txt")), "resolved inside");
  EXPECT_EQ(readFile(extracted("win/style.txt")), "backslash separates");
  EXPECT_TRUE(std::filesystem::is_directory(extracted("empty")));
  EXPECT_FALSE(exists(extracted("a")));
}

TEST_F(UnzipTest, WritesNamesAsStoredWithoutReencoding) {
  // "中文.txt" in GB18030, without the UTF-8 flag: a reader that decodes names as CP437 would
  // write different bytes.
  const std::string name = "\xd6\xd0\xce\xc4.txt";
  ASSERT_TRUE(unpack({unixFile(name, "raw")}).ok());
  EXPECT_EQ(readFile(extracted(name)), "raw");
}

TEST_F(UnzipTest, DerivesModesFromTheSystemThatMadeTheEntry) {
  auto entry = [](std::string name, uint8_t madeBy, uint32_t attributes) {
    zipEntry made = unixFile(std::move(name), "x");
    made.MadeBy = madeBy;
    made.ExternalAttributes = attributes;
    return made;
  };
  const zipEntry fatReadOnly = entry("fat-ro.txt", 0, 0x01);
  const zipEntry ntfs = entry("ntfs.txt", 10, 0x20);
  const zipEntry ntfsFolder = entry("ntfs-folder", 11, 0x10);
  const zipEntry other = entry("other.txt", 6, 0xFFFFFFFF);
  ASSERT_TRUE(unpack({fatReadOnly, ntfs, ntfsFolder, other}).ok());
  EXPECT_EQ(permissionsOf(extracted("fat-ro.txt")), 0444u);
  EXPECT_EQ(permissionsOf(extracted("ntfs.txt")), 0644u);
  EXPECT_TRUE(std::filesystem::is_directory(extracted("ntfs-folder")));
  EXPECT_EQ(permissionsOf(extracted("other.txt")), 0u);
}

TEST_F(UnzipTest, RefusesEntriesOutsideTheDestination) {
  const char* hostile[] = {"../evil.txt", "..\\evil.txt", "a/../../evil.txt", "", ".", "./", "a/..",
                           "/../evil.txt"};
  for (const char* name : hostile) {
    SCOPED_TRACE(std::string("name: ") + name);
    platform::Status status = unpack({unixFile("kept.txt", "before"), unixFile(name, "evil")});
    EXPECT_EQ(status.error(), std::string("更新包包含非法路径：") + name);
    EXPECT_EQ(readFile(extracted("kept.txt")), "before");
    EXPECT_FALSE(exists(pathOf("evil.txt")));
    std::filesystem::remove_all(destination());
  }
}

TEST_F(UnzipTest, AcceptsADotDotThatComesBackInside) {
  // The containment test is on the resolved target, so a name that leaves and re-enters the
  // destination folder lands inside it.
  ASSERT_TRUE(unpack({unixFile("../out/back.txt", "inside")}).ok());
  EXPECT_EQ(readFile(extracted("back.txt")), "inside");
}

TEST_F(UnzipTest, AnEmptyArchiveCreatesNothing) {
  ASSERT_TRUE(unpack({}).ok());
  EXPECT_FALSE(exists(destination()));
}

TEST_F(UnzipTest, FailsOnDamagedData) {
  zipEntry crcDamaged = unixFile("damaged.txt", std::string(1000, 'a') + "tail");
  crcDamaged.CorruptData = true;
  zipEntry longer = unixFile("longer.txt", "twelve bytes");
  longer.Deflate = true;
  longer.DeclaredSize = 5;
  zipEntry shorter = unixFile("shorter.txt", "twelve bytes");
  shorter.Deflate = true;
  shorter.DeclaredSize = 20;
  struct {
    zipEntry Entry;
    std::string Error;
  } cases[] = {
      {crcDamaged, "read damaged.txt: CRC error"},
      {longer, "read longer.txt: entry size mismatch: the archive declares 5 bytes, its data gives more"},
      {shorter, "read shorter.txt: entry size mismatch: the archive declares 20 bytes, its data gives 12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Entry.Name);
    EXPECT_EQ(unpack({c.Entry}).error(), c.Error);
  }
}

TEST_F(UnzipTest, PassesUpTheReadersAndFileSystemsFailures) {
  const std::string html = writeFile("page.zip", "<!doctype html><html><body>Not found</body></html>");
  EXPECT_EQ(unzip(html, destination()).error(), "open " + html + ": Not a zip archive");
  EXPECT_FALSE(exists(destination()));

  const std::string missing = pathOf("missing.zip");
  EXPECT_EQ(unzip(missing, destination()).error(), "open " + missing + ": No such file");

  // A file where a folder must go.
  EXPECT_EQ(unpack({unixFile("a", "file"), unixFile("a/b.txt", "x")}).error(),
            "mkdir " + extracted("a") + ": Not a directory");
}

}  // namespace
}  // namespace update
