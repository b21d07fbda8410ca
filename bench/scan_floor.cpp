// The floor of a scan: what it costs merely to walk the library and read the bytes a scan must
// read, and nothing else. It walks and picks the files as the scan does (library::txtFilesToScan),
// then per file takes the size, opens it, reads the whole file up to 700000 bytes or else the
// three pieces of a sample (320000 bytes at 0, 220000 at size / 2 - 120000, 160000 at
// size - 160000), with the same platform calls as the scan, into one buffer reused for all files,
// and closes it. bench/run_benchmark.py divides the scan's time by this one.
//
//   scan_floor <folder> [runs]
//
// Prints one line per run: {"files": F, "bytes": B, "seconds": S, "cpu_seconds": C}, B the bytes
// read, S the wall time, C the processor time (user and system).
#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/folder_scan.h"
#include "library/text_sample.h"
#include "platform/file_read.h"

namespace {

struct floorRun {
  std::size_t Files = 0;
  std::uint64_t Bytes = 0;
  double Seconds = 0;     // wall time
  double CpuSeconds = 0;  // processor time of this process, user and system
};

double processorSeconds() {
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

std::uint64_t readSampleBytes(const std::string& path, std::vector<char>& buffer) {
  const platform::Expected<std::int64_t> size = platform::fileSize(path);
  if (!size) return 0;
  platform::Expected<platform::ReadOnlyFile> file = platform::ReadOnlyFile::open(path);
  if (!file) return 0;
  if (*size <= library::wholeFileLimit) {
    return file->readAt(0, buffer.data(), library::wholeFileLimit);
  }
  std::uint64_t bytes = file->readAt(0, buffer.data(), library::headPieceLength);
  bytes += file->readAt(*size / 2 - library::middlePieceStartBeforeHalf, buffer.data(),
                        library::middlePieceLength);
  bytes += file->readAt(*size - library::tailPieceLength, buffer.data(), library::tailPieceLength);
  return bytes;
}

floorRun runOnce(const std::string& folder, std::vector<char>& buffer) {
  const auto start = std::chrono::steady_clock::now();
  const double startCpu = processorSeconds();
  floorRun run;
  const std::vector<std::string> paths = *library::txtFilesToScan(folder);
  for (const std::string& path : paths) run.Bytes += readSampleBytes(path, buffer);
  run.Files = paths.size();
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.CpuSeconds = processorSeconds() - startCpu;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: scan_floor <folder> [runs]\n");
    return 2;
  }
  const int runs = argc == 3 ? std::atoi(argv[2]) : 1;
  std::vector<char> buffer(library::wholeFileLimit);
  for (int i = 0; i < runs; ++i) {
    const floorRun run = runOnce(argv[1], buffer);
    std::printf("{\"files\": %zu, \"bytes\": %llu, \"seconds\": %.6f, \"cpu_seconds\": %.6f}\n",
                run.Files, static_cast<unsigned long long>(run.Bytes), run.Seconds, run.CpuSeconds);
    std::fflush(stdout);
  }
  return 0;
}
