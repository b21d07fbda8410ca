// Hand-made ZIP archives for the extraction tests: every field that the extractor reads (name
// bytes, "made by", external attributes, declared sizes, CRC) is set exactly as a test needs,
// including the damaged and hostile forms no archiver would write.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace update::testing {

struct ZipEntry {
  std::string Name;
  std::string Data;
  uint8_t MadeBy = 3;                            // Unix
  uint32_t ExternalAttributes = 0100644u << 16;  // a regular file, rw-r--r--
  bool Deflate = false;
  std::optional<uint32_t> DeclaredSize;  // the uncompressed size the archive states
  bool CorruptData = false;              // flip one stored byte after the CRC is taken
  // The directory record points at the local header and data of this earlier entry, and no
  // data of its own is written: the shape of a package that unpacks one record many times.
  std::optional<size_t> SharesDataOf;
};

inline ZipEntry unixFile(std::string name, std::string data, unsigned mode = 0644) {
  ZipEntry entry;
  entry.Name = std::move(name);
  entry.Data = std::move(data);
  entry.ExternalAttributes = (0100000u | mode) << 16;
  return entry;
}

inline ZipEntry unixDirectory(std::string name) {
  ZipEntry entry;
  entry.Name = std::move(name);
  entry.ExternalAttributes = 0040755u << 16;
  return entry;
}

namespace detail {

inline void put16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

inline void put32(std::string& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

inline std::string rawDeflate(const std::string& data) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, data.size()) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace detail

// The bytes of an archive holding the entries in this order.
inline std::string zipArchive(const std::vector<ZipEntry>& entries) {
  using detail::put16;
  using detail::put32;
  std::string archive;
  std::string directory;
  std::vector<uint32_t> offsets;
  for (const ZipEntry& entry : entries) {
    const uint32_t crc =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(entry.Data.data()),
                                    static_cast<uInt>(entry.Data.size())));
    std::string stored = entry.Deflate ? detail::rawDeflate(entry.Data) : entry.Data;
    if (entry.CorruptData && !stored.empty()) stored[stored.size() / 2] ^= 0x20;
    const uint32_t size = entry.DeclaredSize.value_or(static_cast<uint32_t>(entry.Data.size()));
    const uint16_t method = entry.Deflate ? 8 : 0;
    const uint32_t offset = entry.SharesDataOf ? offsets.at(*entry.SharesDataOf)
                                               : static_cast<uint32_t>(archive.size());
    offsets.push_back(offset);

    if (!entry.SharesDataOf) {
      put32(archive, 0x04034b50);
      put16(archive, 20);
      put16(archive, 0);
      put16(archive, method);
      put16(archive, 0);     // time
      put16(archive, 0x21);  // date: 1980-01-01
      put32(archive, crc);
      put32(archive, static_cast<uint32_t>(stored.size()));
      put32(archive, size);
      put16(archive, static_cast<uint32_t>(entry.Name.size()));
      put16(archive, 0);
      archive += entry.Name;
      archive += stored;
    }

    put32(directory, 0x02014b50);
    put16(directory, (static_cast<uint32_t>(entry.MadeBy) << 8) | 20);
    put16(directory, 20);
    put16(directory, 0);
    put16(directory, method);
    put16(directory, 0);
    put16(directory, 0x21);
    put32(directory, crc);
    put32(directory, static_cast<uint32_t>(stored.size()));
    put32(directory, size);
    put16(directory, static_cast<uint32_t>(entry.Name.size()));
    put16(directory, 0);  // extra
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, entry.ExternalAttributes);
    put32(directory, offset);
    directory += entry.Name;
  }
  const uint32_t directoryOffset = static_cast<uint32_t>(archive.size());
  archive += directory;
  put32(archive, 0x06054b50);
  put16(archive, 0);
  put16(archive, 0);
  put16(archive, static_cast<uint32_t>(entries.size()));
  put16(archive, static_cast<uint32_t>(entries.size()));
  put32(archive, static_cast<uint32_t>(directory.size()));
  put32(archive, directoryOffset);
  put16(archive, 0);
  return archive;
}

}  // namespace update::testing
