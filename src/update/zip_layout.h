// Where each entry of a ZIP archive keeps its data, read from the archive's own directory. The ZIP
// reader unpacks what the directory says, and a directory can point many entries at one
// compressed record: a 100 KB package then unpacks to gigabytes. Entries whose data share or
// overlap bytes are refused before anything is written, as are packages with too many entries
// or too many bytes unpacked in all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/expected.h"

namespace update {

inline constexpr std::uint64_t packageEntryLimit = 10000;
inline constexpr std::uint64_t packageUnpackedLimit = std::uint64_t{1} << 30;  // 1 GiB

// One entry as the central directory describes it.
struct ZipEntryExtent {
  std::uint64_t HeaderOffset = 0;    // where its local header starts
  std::uint64_t CompressedSize = 0;  // the bytes of its data after the local header
  std::uint64_t UnpackedSize = 0;    // what it declares to unpack to
};

// Reads up to `length` bytes at `offset` into `buffer`; returns how many it got.
using ArchiveReader = std::function<size_t(std::uint64_t offset, char* buffer, size_t length)>;

// The entries of the archive of `size` bytes, in directory order (ZIP64 included). Nothing
// (an empty list) when no end-of-directory record is found: the ZIP reader then words the
// failure itself. Fails when the directory is cut short or holds more than packageEntryLimit
// entries.
core::Expected<std::vector<ZipEntryExtent>> readZipDirectory(const ArchiveReader& read,
                                                             std::uint64_t size);

// Checks the entries: at most packageEntryLimit, at most packageUnpackedLimit bytes unpacked in
// all, and no two whose local header and data share a byte (each local header is read for its
// own name and extra lengths).
core::Status checkZipLayout(const ArchiveReader& read, const std::vector<ZipEntryExtent>& entries);

}  // namespace update
