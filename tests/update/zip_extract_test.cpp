/*
 * Unpacks small archives made on the spot and compares the files on disk or the exact error text.
 * Most tests go through the fixture's unpack, which writes package.zip and extracts it into "out"
 * beside it; unzip is called directly where the input is no archive or does not exist. Damage is
 * described in the fields of a ZipEntry, such as a wrong declared size or data shared with another
 * entry. Whether "out" exists afterwards shows how far an extraction got before it was refused.
 */
#include "update/zip_extract.h"

#include <gtest/gtest.h>

#include "unzip_test_fixture.h"

namespace update {
namespace {

using testing::unixDirectory;
using testing::unixFile;
using testing::UnzipTest;
using testing::zipArchive;
using testing::ZipEntry;

TEST_F(UnzipTest, WritesFilesAndFoldersInArchiveOrder) {
  std::string big(300 * 1024, '\0');  // several read chunks, deflated
  // Byte i is the low eight bits of (i * 7919) >> 5: 1 gives 247 and 2 gives 238. Neighbouring
  // bytes differ, so the data is not one long run.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 5);
  ZipEntry deflated = unixFile("MorvaneLocalPlugin-Linux/bin/morvane-local-plugin", big, 0755);
  deflated.Deflate = true;

  ASSERT_TRUE(
      unpack({
                 unixDirectory("MorvaneLocalPlugin-Linux/"),
                 deflated,
                 unixFile("MorvaneLocalPlugin-Linux/x/y/z.txt",
                          "deep"),  // no folder entries of its own
                 unixFile("MorvaneLocalPlugin-Linux/readme.txt", "first"),
                 unixFile("MorvaneLocalPlugin-Linux/readme.txt", "second"),  // the later entry wins
                 unixFile("/rooted.txt", "leading separator dropped"),
                 unixFile("a/../b.txt", "resolved inside"),
                 unixFile("win\\style.txt", "backslash separates"),
                 unixDirectory("empty/"),
             })
          .ok());

  const std::string package = extracted("MorvaneLocalPlugin-Linux");
  EXPECT_EQ(readFile(package + "/bin/morvane-local-plugin"), big);
  EXPECT_EQ(readFile(package + "/x/y/z.txt"), "deep");
  EXPECT_EQ(readFile(package + "/readme.txt"), "second");
  EXPECT_EQ(readFile(extracted("rooted.txt")), "leading separator dropped");
  EXPECT_EQ(readFile(extracted("b.txt")), "resolved inside");
  EXPECT_EQ(readFile(extracted("win/style.txt")), "backslash separates");
  EXPECT_TRUE(std::filesystem::is_directory(extracted("empty")));
  // "a/../b.txt" is resolved before folders are made, so the "a" in its name leaves no folder
  // behind.
  EXPECT_FALSE(exists(extracted("a")));
}

TEST_F(UnzipTest, RefusesEntriesOutsideTheDestination) {
  // Two kinds of name: those that climb out of the destination, and those such as "", "." and
  // "a/.." that resolve to the destination itself, which cannot be a file. In "/../evil.txt" the
  // leading separator is dropped and the rest still climbs out.
  const char* hostile[] = {"../evil.txt", "..\\evil.txt", "a/../../evil.txt", "", ".",
                           "./",          "a/..",         "/../evil.txt"};
  for (const char* name : hostile) {
    SCOPED_TRACE(std::string("name: ") + name);
    core::Status status = unpack({unixFile("kept.txt", "before"), unixFile(name, "evil")});
    EXPECT_EQ(status.error(), std::string("更新包包含非法路径：") + name);
    // Names are checked as their entries come up, so a file written before the refused one stays.
    // A caller must not take a failed extraction for an untouched folder.
    EXPECT_EQ(readFile(extracted("kept.txt")), "before");
    EXPECT_FALSE(exists(pathOf("evil.txt")));
    // The next round must write kept.txt anew, not find the one from this round.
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
  // The destination is made only when an entry needs it, so a caller cannot count on the folder
  // after a success.
  ASSERT_TRUE(unpack({}).ok());
  EXPECT_FALSE(exists(destination()));
}

TEST_F(UnzipTest, FailsOnDamagedData) {
  ZipEntry crcDamaged = unixFile("damaged.txt", std::string(1000, 'a') + "tail");
  crcDamaged.CorruptData = true;
  ZipEntry longer = unixFile("longer.txt", "twelve bytes");
  longer.Deflate = true;
  longer.DeclaredSize = 5;
  ZipEntry shorter = unixFile("shorter.txt", "twelve bytes");
  shorter.Deflate = true;
  shorter.DeclaredSize = 20;
  // Both size cases hold the same 12 bytes. With 5 declared the error says only "more", without a
  // total; with 20 declared the data runs out and the exact 12 can be given.
  struct {
    ZipEntry Entry;
    std::string Error;
  } cases[] = {
      {crcDamaged, "read damaged.txt: CRC error"},
      {longer,
       "read longer.txt: entry size mismatch: the archive declares 5 bytes, its data gives more"},
      {shorter,
       "read shorter.txt: entry size mismatch: the archive declares 20 bytes, its data gives 12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Entry.Name);
    EXPECT_EQ(unpack({c.Entry}).error(), c.Error);
  }
}

TEST_F(UnzipTest, PassesUpTheReadersFailures) {
  const std::string html =
      writeFile("page.zip", "<!doctype html><html><body>Not found</body></html>");
  // The file is refused on opening, before the destination is made. A web page saved under the
  // package's name is reported as no archive, apart from a file that is missing.
  EXPECT_EQ(unzip(html, destination()).error(), "open " + html + ": Not a zip archive");
  EXPECT_FALSE(exists(destination()));

  const std::string missing = pathOf("missing.zip");
  EXPECT_EQ(unzip(missing, destination()).error(), "open " + missing + ": No such file");
}

TEST_F(UnzipTest, RefusesEntriesThatShareDataBeforeWritingAnything) {
  // One deflated megabyte of zeros, listed twelve times: a few kilobytes that would unpack to
  // twelve megabytes.
  ZipEntry record = unixFile("MorvaneLocalPlugin-Linux/0.bin", std::string(1 << 20, '\0'));
  record.Deflate = true;
  std::vector<ZipEntry> entries{record};
  for (int i = 1; i < 12; ++i) {
    ZipEntry copy = record;
    copy.Name = "MorvaneLocalPlugin-Linux/" + std::to_string(i) + ".bin";
    // Points the copy at the data of entry 0, so that the twelve names stand for one compressed
    // block.
    copy.SharesDataOf = 0;
    entries.push_back(copy);
  }
  EXPECT_EQ(unpack(entries).error(), "更新包结构不正确：条目的数据相互重叠");
  // Unlike a bad name, which is found only when its entry comes up, overlapping data is found
  // before the first write, so not even entry 0 is unpacked.
  EXPECT_FALSE(exists(destination()));
}

}  // namespace
}  // namespace update
