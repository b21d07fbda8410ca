// Extraction on libzip. libzip checks an entry's CRC-32 when its data has been read to the end
// (zip_fread then fails with "CRC error") but never compares the bytes it produced with the size
// the archive declares, so that comparison is made here, and a stream that runs past the declared
// size is stopped at once rather than left to fill the disk.
#include "update/zip_extract.h"

#include <zip.h>

#include <cinttypes>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "update/zip_entry.h"
#include "update/zip_layout.h"

namespace update {

namespace {

constexpr size_t chunkSize = size_t{64} * 1024;

struct ArchiveClose {
  void operator()(zip_t* archive) const { zip_discard(archive); }  // read-only: nothing to save
};
struct EntryClose {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveClose>;
using EntryHandle = std::unique_ptr<zip_file_t, EntryClose>;

core::Failure zipFailure(std::string_view op, std::string_view subject, zip_error_t* error) {
  std::string text(op);
  text += ' ';
  text += subject;
  text += ": ";
  text += zip_error_strerror(error);
  return core::fail(std::move(text));
}

core::Expected<ArchiveHandle> openArchive(const std::string& path) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (archive == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    core::Failure failure = zipFailure("open", path, &error);
    zip_error_fini(&error);
    return failure;
  }
  return ArchiveHandle(archive);
}

// Streams one entry's data into a new file and checks what came out against the archive.
core::Status extractFile(zip_t* archive, zip_uint64_t index, const std::string& name,
                         const std::string& target, unsigned permissions) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) != 0) {
    return zipFailure("read", name, zip_get_error(archive));
  }
  EntryHandle entry(zip_fopen_index(archive, index, 0));
  if (!entry) return zipFailure("read", name, zip_get_error(archive));

  auto file = platform::OutputFile::create(target, permissions);
  if (!file) return core::fail(file.error());

  const bool sizeKnown = (stat.valid & ZIP_STAT_SIZE) != 0;
  std::vector<char> buffer(chunkSize);
  zip_uint64_t written = 0;
  core::Status copied;
  for (;;) {
    const zip_int64_t count = zip_fread(entry.get(), buffer.data(), buffer.size());
    if (count < 0) {
      copied = zipFailure("read", name, zip_file_get_error(entry.get()));
      break;
    }
    if (count == 0) break;
    written += static_cast<zip_uint64_t>(count);
    if (sizeKnown && written > stat.size) break;  // reported below
    copied = file->write(std::string_view(buffer.data(), static_cast<size_t>(count)));
    if (!copied) break;
  }
  if (copied && sizeKnown && written != stat.size) {
    copied = core::fail("read " + name + ": entry size mismatch: the archive declares " +
                        std::to_string(stat.size) + " bytes, its data gives " +
                        (written > stat.size ? "more" : std::to_string(written)));
  }
  core::Status closed = file->close();
  entry.reset();
  if (!copied) return copied;
  return closed;
}

// Refuses an archive whose entries share data, or that holds too much, before anything is written.
// The directory is read here as well as by libzip; both must see the same entries.
core::Status checkPackageLayout(const std::string& archivePath, zip_t* archive) {
  auto size = platform::fileSize(archivePath);
  if (!size) return core::fail(size.error());
  auto file = platform::ReadOnlyFile::open(archivePath);
  if (!file) return core::fail(file.error());
  const ArchiveReader read = [&file](std::uint64_t offset, char* buffer, size_t length) {
    return file->readAt(static_cast<std::int64_t>(offset), buffer, length);
  };
  auto entries = readZipDirectory(read, static_cast<std::uint64_t>(*size));
  if (!entries) return core::fail(entries.error());
  if (static_cast<zip_int64_t>(entries->size()) != zip_get_num_entries(archive, 0)) {
    return core::fail("更新包结构不正确：目录不一致");
  }
  return checkZipLayout(read, *entries);
}

}  // namespace

core::Status unzip(const std::string& archivePath, const std::string& destination,
                   EntryNames names) {
  auto archive = openArchive(archivePath);
  if (!archive) return core::fail(archive.error());
  if (core::Status sound = checkPackageLayout(archivePath, archive->get()); !sound) {
    return sound;
  }

  const zip_int64_t entries = zip_get_num_entries(archive->get(), 0);
  // A name the system cannot hold would be dropped or turned into another one: refused whole.
  for (zip_int64_t i = 0; names == EntryNames::windows && i < entries; ++i) {
    const char* rawName =
        zip_get_name(archive->get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (rawName == nullptr) return zipFailure("read", archivePath, zip_get_error(archive->get()));
    if (!isWindowsFileName(rawName)) {
      return core::fail(std::string("更新包包含 Windows 不能使用的文件名：") + rawName);
    }
  }
  for (zip_int64_t i = 0; i < entries; ++i) {
    const zip_uint64_t index = static_cast<zip_uint64_t>(i);
    const char* rawName = zip_get_name(archive->get(), index, ZIP_FL_ENC_RAW);
    if (rawName == nullptr) return zipFailure("read", archivePath, zip_get_error(archive->get()));
    const std::string name(rawName);

    const auto relative = containedEntryPath(destination, name);
    if (!relative) return core::fail("更新包包含非法路径：" + name);
    const std::string target = platform::joinPlatformPath(destination, *relative);

    zip_uint8_t madeBy = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive->get(), index, 0, &madeBy, &attributes) != 0) {
      return zipFailure("read", name, zip_get_error(archive->get()));
    }
    const EntryMode mode = entryModeOf(name, madeBy, attributes);
    if (mode.Directory) {
      if (core::Status made = platform::makeFolders(target); !made) return made;
      continue;
    }
    const size_t lastSeparator = relative->rfind('\\');
    const std::string parent =
        lastSeparator == std::string::npos
            ? destination
            : platform::joinPlatformPath(destination, relative->substr(0, lastSeparator));
    if (core::Status made = platform::makeFolders(parent); !made) return made;
    if (core::Status done = extractFile(archive->get(), index, name, target, mode.Permissions);
        !done) {
      return done;
    }
  }
  return {};
}

}  // namespace update
