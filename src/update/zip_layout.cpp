/*
 * Reads the directory of a ZIP archive through a caller's read function and judges whether its
 * entries may be unpacked. readZipDirectory finds the end record, follows it to the directory (by
 * way of the ZIP64 records where needed) and returns each entry's header offset and sizes.
 * checkZipLayout takes that list, adds up the unpacked sizes, then reads the local headers to see
 * that no two entries occupy the same bytes. Nothing is kept between calls, and a short read
 * becomes a failure or, in the search for the end record, an empty result.
 */
#include "update/zip_layout.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace update {

namespace {

constexpr std::uint32_t endOfDirectorySignature = 0x06054b50;
constexpr std::uint32_t zip64EndLocatorSignature = 0x07064b50;
constexpr std::uint32_t zip64EndOfDirectorySignature = 0x06064b50;
constexpr std::uint32_t directoryEntrySignature = 0x02014b50;
constexpr std::uint32_t localHeaderSignature = 0x04034b50;
constexpr size_t endOfDirectorySize = 22;
constexpr size_t zip64EndLocatorSize = 20;
constexpr size_t zip64EndOfDirectorySize = 56;
constexpr size_t directoryEntrySize = 46;
constexpr size_t localHeaderSize = 30;
constexpr size_t longestComment = 0xFFFF;
constexpr std::uint16_t zip64ExtraId = 0x0001;

// Goes from the last byte to the first, since ZIP stores the low byte first: 50 4B 05 06 gives
// 0x06054b50. The cast to unsigned char keeps bytes from 0x80 up from being sign-extended over the
// value.
std::uint64_t little(const char* bytes, size_t count) {
  std::uint64_t value = 0;
  for (size_t i = count; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}
std::uint16_t u16(const char* bytes) { return static_cast<std::uint16_t>(little(bytes, 2)); }
std::uint32_t u32(const char* bytes) { return static_cast<std::uint32_t>(little(bytes, 4)); }
std::uint64_t u64(const char* bytes) { return little(bytes, 8); }

bool readExactly(const ArchiveReader& read, std::uint64_t offset, char* buffer, size_t length) {
  return read(offset, buffer, length) == length;
}

core::Failure brokenFolder() { return core::fail("更新包结构不正确：目录不完整"); }

core::Failure tooManyEntries(std::uint64_t count) {
  return core::fail("更新包条目过多：" + std::to_string(count) + " 个，最多 " +
                    std::to_string(packageEntryLimit) + " 个");
}

// What the end record claims; readZipDirectory tests the count against the limit and the offset by
// the signature it finds there.
struct DirectoryPosition {
  std::uint64_t Entries = 0;
  std::uint64_t Offset = 0;
};

// Finds the last end-of-directory record whose comment reaches exactly to the end of the file.
std::optional<std::uint64_t> findEndOfDirectory(const ArchiveReader& read, std::uint64_t size) {
  if (size < endOfDirectorySize) return std::nullopt;
  // The comment length has 16 bits, so the record starts within the last 22 + 65535 = 65557 bytes.
  const std::uint64_t searched = std::min<std::uint64_t>(size, endOfDirectorySize + longestComment);
  std::string tail(searched, '\0');
  if (!readExactly(read, size - searched, tail.data(), tail.size())) return std::nullopt;
  // Starts at the last place where a whole record fits and goes backwards; a tail of 22 bytes is
  // tried at 0 alone.
  for (size_t at = tail.size() - endOfDirectorySize + 1; at-- > 0;) {
    if (u32(&tail[at]) != endOfDirectorySignature) continue;
    const std::uint64_t commentLength = u16(&tail[at + 20]);
    // The signature can also occur by chance inside a comment, so a match counts only when its
    // comment length ends at the file's end.
    if (at + endOfDirectorySize + commentLength == tail.size()) return size - searched + at;
  }
  return std::nullopt;
}

core::Expected<DirectoryPosition> readDirectoryPosition(const ArchiveReader& read,
                                                        std::uint64_t endOffset) {
  std::array<char, endOfDirectorySize> end{};
  if (!readExactly(read, endOffset, end.data(), end.size())) return brokenFolder();
  DirectoryPosition position{u16(&end[10]), u32(&end[16])};
  // One field at its largest value is enough to look for the ZIP64 records.
  if (position.Entries != 0xFFFF && position.Offset != 0xFFFFFFFF) return position;

  // ZIP64: a locator just before the record points at the larger record.
  std::array<char, zip64EndLocatorSize> locator{};
  if (endOffset < locator.size() ||
      !readExactly(read, endOffset - locator.size(), locator.data(), locator.size()) ||
      u32(locator.data()) != zip64EndLocatorSignature) {
    return position;  // a plain archive that happens to hold the largest values
  }
  std::array<char, zip64EndOfDirectorySize> end64{};
  if (!readExactly(read, u64(&locator[8]), end64.data(), end64.size()) ||
      u32(end64.data()) != zip64EndOfDirectorySignature) {
    return brokenFolder();
  }
  // Both values come from the larger record, even when just one of the plain fields was full.
  return DirectoryPosition{u64(&end64[32]), u64(&end64[48])};
}

// Reads the fields that the ZIP64 extra field replaces (those stored as all ones), in its order.
void applyZip64Extra(std::string_view extra, std::uint32_t unpacked, std::uint32_t compressed,
                     std::uint32_t offset, ZipEntryExtent& entry) {
  while (extra.size() >= 4) {
    const std::uint16_t id = u16(extra.data());
    // Cut to what is left, so that remove_prefix below stays within the text: a declared 20 with 6
    // bytes left becomes 6.
    const size_t length = std::min<size_t>(u16(extra.data() + 2), extra.size() - 4);
    std::string_view field = extra.substr(4, length);
    extra.remove_prefix(4 + length);
    if (id != zip64ExtraId) continue;
    auto take = [&field](std::uint64_t& value) {
      // A field that is too short leaves the 32-bit value in place.
      if (field.size() < 8) return;
      value = u64(field.data());
      field.remove_prefix(8);
    };
    // Only the values stored as all ones are present, without gaps: if just the offset is, the
    // first 8 bytes are the offset. Changing the order of these lines would mix up the values.
    if (unpacked == 0xFFFFFFFF) take(entry.UnpackedSize);
    if (compressed == 0xFFFFFFFF) take(entry.CompressedSize);
    if (offset == 0xFFFFFFFF) take(entry.HeaderOffset);
    return;
  }
}

}  // namespace

core::Expected<std::vector<ZipEntryExtent>> readZipDirectory(const ArchiveReader& read,
                                                             std::uint64_t size) {
  const std::optional<std::uint64_t> endOffset = findEndOfDirectory(read, size);
  // No end record gives an empty list, not a failure; unzip then compares its length with the
  // number of entries libzip sees.
  if (!endOffset) return std::vector<ZipEntryExtent>{};
  auto position = readDirectoryPosition(read, *endOffset);
  if (!position) return core::fail(position.error());
  // Must come before the reserve below, which would otherwise take its size from a 64-bit count in
  // the archive.
  if (position->Entries > packageEntryLimit) return tooManyEntries(position->Entries);

  std::vector<ZipEntryExtent> entries;
  entries.reserve(position->Entries);
  std::uint64_t offset = position->Offset;
  std::string variable;
  for (std::uint64_t i = 0; i < position->Entries; ++i) {
    std::array<char, directoryEntrySize> fixed{};
    if (!readExactly(read, offset, fixed.data(), fixed.size()) ||
        u32(fixed.data()) != directoryEntrySignature) {
      return brokenFolder();
    }
    const std::uint32_t compressed = u32(&fixed[20]);
    const std::uint32_t unpacked = u32(&fixed[24]);
    const std::uint32_t headerOffset = u32(&fixed[42]);
    const size_t nameLength = u16(&fixed[28]);
    const size_t extraLength = u16(&fixed[30]);
    const size_t commentLength = u16(&fixed[32]);
    variable.resize(extraLength);
    if (!readExactly(read, offset + directoryEntrySize + nameLength, variable.data(),
                     extraLength)) {
      return brokenFolder();
    }
    ZipEntryExtent entry{headerOffset, compressed, unpacked};
    applyZip64Extra(variable, unpacked, compressed, headerOffset, entry);
    entries.push_back(entry);
    // The parts of a record follow each other directly: with a 5-byte name and neither extra field
    // nor comment, the next one starts 51 bytes on.
    offset += directoryEntrySize + nameLength + extraLength + commentLength;
  }
  return entries;
}

core::Status checkZipLayout(const ArchiveReader& read, const std::vector<ZipEntryExtent>& entries) {
  if (entries.size() > packageEntryLimit) return tooManyEntries(entries.size());
  std::uint64_t unpacked = 0;
  for (const ZipEntryExtent& entry : entries) {
    // Each size is capped just above the limit, so the sum cannot wrap around and an entry of 2^64
    // - 1 bytes still exceeds the limit.
    unpacked += std::min(entry.UnpackedSize, packageUnpackedLimit + 1);
    if (unpacked > packageUnpackedLimit) {
      return core::fail("更新包解压后过大：超过 1 GiB");
    }
  }

  // [start, end) of each entry's local header and data, in file order.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
  spans.reserve(entries.size());
  for (const ZipEntryExtent& entry : entries) {
    std::array<char, localHeaderSize> header{};
    if (!readExactly(read, entry.HeaderOffset, header.data(), header.size()) ||
        u32(header.data()) != localHeaderSignature) {
      return core::fail("更新包结构不正确：条目头不完整");
    }
    const std::uint64_t start = entry.HeaderOffset;
    // The name and extra lengths are the local header's own, which may differ from the
    // directory's. The cap on the compressed size keeps the sum from wrapping, which would put the
    // end before the start.
    const std::uint64_t end = start + localHeaderSize + u16(&header[26]) + u16(&header[28]) +
                              std::min(entry.CompressedSize, std::uint64_t{1} << 62);
    spans.emplace_back(start, end);
  }
  // Once sorted by start, comparing neighbours is enough. [0, 100) and [100, 180) only touch and
  // pass; a second start of 90 is refused, as are two entries with the same header.
  std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first < spans[i - 1].second) {
      return core::fail("更新包结构不正确：条目的数据相互重叠");
    }
  }
  return {};
}

}  // namespace update
