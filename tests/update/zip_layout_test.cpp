/*
 * Checks the inspection of an archive's directory that can run before anything is unpacked. Bytes
 * held in memory are served through a reader callback, readZipDirectory turns them into entries,
 * and checkZipLayout judges those entries using the same bytes. The hostile cases compare full
 * error texts, so they also fix which rule reports each archive.
 */
#include "update/zip_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "zip_fixture.h"

namespace update {
namespace {

using testing::unixFile;
using testing::zipArchive;
using testing::ZipEntry;

// The reader keeps a reference to the bytes, so the string must outlive it. Reads are cut at the
// end: with 100 bytes, asking for 30 at offset 90 copies 10, and an offset of 100 or more returns
// 0.
ArchiveReader readerOf(const std::string& bytes) {
  return [&bytes](std::uint64_t offset, char* buffer, size_t length) -> size_t {
    if (offset >= bytes.size()) return 0;
    const size_t count = std::min<size_t>(length, bytes.size() - offset);
    std::memcpy(buffer, bytes.data() + offset, count);
    return count;
  };
}

// Runs both stages and returns the first error, so a case need not say whether reading the
// directory or checking the layout refuses it.
core::Status layoutOf(const std::string& bytes) {
  auto entries = readZipDirectory(readerOf(bytes), bytes.size());
  if (!entries) return core::fail(entries.error());
  return checkZipLayout(readerOf(bytes), *entries);
}

// The original is an index into the same list and must come earlier, because zipArchive looks up
// its offset while building. The data is not written again, but its size and checksum still go
// into the directory record.
ZipEntry sharing(std::string name, size_t original, std::string data) {
  ZipEntry entry = unixFile(std::move(name), std::move(data));
  entry.SharesDataOf = original;
  return entry;
}

TEST(ZipLayoutTest, ReadsWhereEachEntryKeepsItsData) {
  const std::string archive = zipArchive({unixFile("a.txt", "first"), unixFile("bb.txt", "2")});
  auto entries = readZipDirectory(readerOf(archive), archive.size());
  ASSERT_TRUE(entries.ok());
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].HeaderOffset, 0u);
  EXPECT_EQ((*entries)[0].CompressedSize, 5u);
  EXPECT_EQ((*entries)[1].HeaderOffset, 30u + 5 + 5);  // header, name, data of the first
  EXPECT_EQ((*entries)[1].UnpackedSize, 1u);
  EXPECT_TRUE(checkZipLayout(readerOf(archive), *entries).ok());
}

// Bytes without an archive structure give success and an empty list, not an error, so callers
// cannot take success as proof of an archive. The 100000-byte case is longer than the 65557 bytes
// at the end of a file in which a ZIP end record can start.
TEST(ZipLayoutTest, SaysNothingOfWhatIsNoArchive) {
  const std::string notArchives[] = {"", "<html>not found</html>", std::string(100000, 'x')};
  for (const std::string& bytes : notArchives) {
    auto entries = readZipDirectory(readerOf(bytes), bytes.size());
    ASSERT_TRUE(entries.ok());
    EXPECT_TRUE(entries->empty());
  }
}

TEST(ZipLayoutTest, RefusesHostileLayouts) {
  const std::string payload(4096, 'z');
  // Each entry declares 600 MiB but stores one byte. Either alone is under 1 GiB; together they
  // declare 1200 MiB, so the limit has to apply to the sum of declared sizes.
  ZipEntry declaresTooMuch = unixFile("big.bin", "x");
  declaresTooMuch.DeclaredSize = 600u << 20;
  ZipEntry alsoTooMuch = unixFile("big2.bin", "y");
  alsoTooMuch.DeclaredSize = 600u << 20;
  std::vector<ZipEntry> many;
  // The inclusive bound makes 10001 entries, one over the limit. They are empty, so the count
  // alone is at fault.
  for (int i = 0; i <= 10000; ++i) many.push_back(unixFile(std::to_string(i), ""));

  struct HostileCase {
    const char* Name;
    std::string Archive;
    std::string Error;
  };
  const HostileCase cases[] = {
      {"twelve entries on one record",
       zipArchive({unixFile("a", payload), sharing("b", 0, payload), sharing("c", 0, payload),
                   sharing("d", 0, payload), sharing("e", 0, payload), sharing("f", 0, payload),
                   sharing("g", 0, payload), sharing("h", 0, payload), sharing("i", 0, payload),
                   sharing("j", 0, payload), sharing("k", 0, payload), sharing("l", 0, payload)}),
       "更新包结构不正确：条目的数据相互重叠"},
      {"a later entry on an earlier one",
       zipArchive({unixFile("a", "1"), unixFile("b", payload), sharing("c", 1, payload)}),
       "更新包结构不正确：条目的数据相互重叠"},
      {"more than 1 GiB declared", zipArchive({declaresTooMuch, alsoTooMuch}),
       "更新包解压后过大：超过 1 GiB"},
      {"10001 entries", zipArchive(many), "更新包条目过多：10001 个，最多 10000 个"},
  };
  for (const HostileCase& hostile : cases) {
    SCOPED_TRACE(hostile.Name);
    EXPECT_EQ(layoutOf(hostile.Archive).error(), hostile.Error);
  }
}

TEST(ZipLayoutTest, RefusesADirectoryCutShort) {
  std::string archive = zipArchive({unixFile("a.txt", "first"), unixFile("b.txt", "second")});
  // The end record still claims two entries, but the second directory record is gone.
  const size_t second = archive.rfind(std::string("\x50\x4b\x01\x02", 4));
  // The end record is the last 22 bytes, as zipArchive writes no archive comment. Erasing from the
  // second directory record up to it leaves its count and directory size unchanged, so they no
  // longer match the bytes before it.
  archive.erase(second, archive.size() - 22 - second);
  EXPECT_EQ(layoutOf(archive).error(), "更新包结构不正确：目录不完整");
}

}  // namespace
}  // namespace update
