// The floor of a scan: what it costs merely to walk the library and read the bytes a scan must
// read, and nothing else. It walks and picks the files as the scan does (library::txtFilesToScan),
// then per file opens it, takes the size from the open file, reads the whole file up to 700000
// bytes or else the three pieces of a sample (320000 bytes at 0, 220000 at size / 2 - 120000,
// 160000 at size - 160000), with the same platform calls as the scan, and closes it. With one
// thread the files are read one after another into one buffer (the floor of reading them in turn);
// with T threads, each with its own buffer, every thread takes the next file not yet taken, so that
// the disk has T reads in flight (the floor of reading them as fast as the disk gives). The walk is
// timed too. bench/run_benchmark.py divides the scan's time by these.
//
//   scan_floor <folder> [runs] [threads]
//
// Prints one line per run: {"files": F, "bytes": B, "threads": T, "seconds": S, "cpu_seconds": C},
// B the bytes read, S the wall time, C the processor time (user and system, all threads).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "library/folder_scan.h"
#include "library/sample_plan.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

struct floorRun {
  std::size_t Files = 0;
  std::uint64_t Bytes = 0;
  double Seconds = 0;     // wall time
  double CpuSeconds = 0;  // processor time of this process, user and system
};

std::uint64_t readSampleBytes(const std::string& path, std::vector<char>& buffer) {
  core::Expected<platform::ReadOnlyFile> file = platform::ReadOnlyFile::open(path);
  if (!file) return 0;
  const core::Expected<std::int64_t> size = file->size(path);
  if (!size) return 0;
  if (*size <= library::wholeFileLimit) {
    return file->readAt(0, buffer.data(), library::wholeFileLimit);
  }
  std::uint64_t bytes = file->readAt(0, buffer.data(), library::headPieceLength);
  bytes += file->readAt(*size / 2 - library::middlePieceStartBeforeHalf, buffer.data(),
                        library::middlePieceLength);
  bytes += file->readAt(*size - library::tailPieceLength, buffer.data(), library::tailPieceLength);
  return bytes;
}

// Reads the files, `threads` at a time, and returns the bytes read.
std::uint64_t readAll(const std::vector<std::string>& paths, unsigned threads) {
  std::atomic<std::size_t> next{0};
  std::atomic<std::uint64_t> bytes{0};
  auto reader = [&] {
    std::vector<char> buffer(library::wholeFileLimit);
    std::uint64_t own = 0;
    for (std::size_t i; (i = next.fetch_add(1)) < paths.size();) {
      own += readSampleBytes(paths[i], buffer);
    }
    bytes += own;
  };
  if (threads <= 1) {
    reader();
    return bytes;
  }
  std::vector<std::thread> readers;
  for (unsigned i = 0; i < threads; ++i) readers.emplace_back(reader);
  for (std::thread& thread : readers) thread.join();
  return bytes;
}

floorRun runOnce(const std::string& folder, unsigned threads) {
  const auto start = std::chrono::steady_clock::now();
  const double startCpu = platform::processorSeconds();
  floorRun run;
  const std::vector<std::string> paths = *library::txtFilesToScan(folder);
  run.Bytes = readAll(paths, threads);
  run.Files = paths.size();
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.CpuSeconds = platform::processorSeconds() - startCpu;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: scan_floor <folder> [runs] [threads]\n");
    return 2;
  }
  const int runs = argc >= 3 ? std::atoi(argv[2]) : 1;
  const unsigned threads = argc >= 4 ? static_cast<unsigned>(std::atoi(argv[3])) : 1;
  for (int i = 0; i < runs; ++i) {
    const floorRun run = runOnce(argv[1], threads == 0 ? 1 : threads);
    std::printf(
        "{\"files\": %zu, \"bytes\": %llu, \"threads\": %u, \"seconds\": %.6f, "
        "\"cpu_seconds\": %.6f}\n",
        run.Files, static_cast<unsigned long long>(run.Bytes), threads == 0 ? 1 : threads,
        run.Seconds, run.CpuSeconds);
    std::fflush(stdout);
  }
  return 0;
}
