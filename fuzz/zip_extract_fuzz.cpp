// ZIP extraction on any archive bytes: whatever names, attributes, sizes and data an archive
// holds, nothing may be written outside the destination folder.
//
// The destination lies eight folders deep inside a scratch folder of its own, so that an entry
// escaping by up to nine ".." elements lands in the scratch folder, where the walk after each run
// finds it; the one file the scratch folder may hold besides the chain of folders down to the
// destination is the archive. Nothing inside the destination may be a link either (the extractor
// only ever makes folders and regular files). The destination is removed after every run.
//
// Each file written is limited to 64 MiB (RLIMIT_FSIZE), so that a compression bomb fails one
// write instead of filling the disk; the archive itself declares how much it expands to.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_check.h"
#include "update/zip_extract.h"

namespace {

namespace fs = std::filesystem;

fs::path scratchFolder;
fs::path archive;
fs::path destination;

void removeScratchFolder() {
  std::error_code ignored;
  fs::remove_all(scratchFolder, ignored);
}

bool isWithin(const fs::path& path, const fs::path& folder) {
  const std::string text = path.string();
  const std::string prefix = folder.string() + "/";
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scratchFolder = fs::temp_directory_path() / ("zip-extract-fuzz-" + std::to_string(getpid()));
  archive = scratchFolder / "package.zip";
  destination = scratchFolder / "1/2/3/4/5/6/7/8/extract";
  fs::create_directories(destination.parent_path());
  std::atexit(removeScratchFolder);

  signal(SIGXFSZ, SIG_IGN);  // an oversized write fails with EFBIG instead of ending the process
  const rlimit fileSize{64 << 20, 64 << 20};
  setrlimit(RLIMIT_FSIZE, &fileSize);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(archive, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  const core::Status status = update::unzip(archive.string(), destination.string());
  if (!status) FUZZ_CHECK(!status.error().empty());

  for (auto it = fs::recursive_directory_iterator(scratchFolder);
       it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& path = it->path();
    const bool allowed = path == archive || path == destination || isWithin(destination, path) ||
                         isWithin(path, destination);
    if (!allowed) std::fprintf(stderr, "written outside the destination: %s\n", path.c_str());
    FUZZ_CHECK(allowed);
    if (isWithin(path, destination)) FUZZ_CHECK(!it->is_symlink());
  }
  fs::remove_all(destination);
  return 0;
}
