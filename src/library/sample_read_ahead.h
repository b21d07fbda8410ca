// The samples of a scan's files, read ahead of its analysis. While the scan's own thread
// analyses one file, a few reader threads read the samples of the next ones, so that the disk has
// several requests in flight and reading overlaps the analysis. The files are handed out strictly
// in the order of the list, each exactly as SampleBytes::read gives it.
//
// Bounds: at most `filesAhead` samples exist at once (the one being analysed and those read
// ahead of it), each in a buffer of sampleRoom bytes (700000, sample_plan.h) reused from file
// to file: 8 files ahead hold 5.6 MB, whatever the number of files. The readers never run further
// ahead than that, and the destructor stops them and waits for them: no reader outlives the
// object, and one that is reading when it is stopped finishes that file (at most 700000 bytes)
// first. A reader that cannot be started is done without: the scan's thread reads what no reader
// has taken. Tested by tests/library/sample_read_ahead_test.cpp.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "library/sample_bytes.h"

namespace library {

struct readAheadOptions {
  std::size_t Readers = 4;     // threads reading; 0 reads each file on the scan's thread
  std::size_t FilesAhead = 8;  // samples in memory at once; at least 1
};

class SampleReadAhead {
 public:
  // Starts reading the files at `paths`, which must outlive this object.
  explicit SampleReadAhead(const std::vector<std::string>& paths, readAheadOptions options = {});
  ~SampleReadAhead();

  SampleReadAhead(const SampleReadAhead&) = delete;
  SampleReadAhead& operator=(const SampleReadAhead&) = delete;

  // The sample of paths[index], once it is read; index is the one after the previous call's (0
  // first). Valid until the next call; the previous file's buffer is free for the readers again.
  // Only the scan's thread calls this.
  const SampleBytes& next(std::size_t index);

  // How many files the readers and next() have begun to read so far.
  std::size_t filesBegun();

 private:
  void readFiles();

  const std::vector<std::string>& paths_;
  const std::size_t filesAhead_;
  std::vector<std::unique_ptr<SampleBytes>> slots_;  // file i in slots_[i % filesAhead_]

  std::mutex mutex_;
  std::condition_variable changed_;
  // Guarded by mutex_: the file being analysed, the next file no one has begun to read, which
  // file each slot holds complete (npos: none yet), and whether the readers must end.
  std::size_t current_ = 0;
  std::size_t nextToRead_ = 0;
  std::vector<std::size_t> readyIn_;
  bool stopping_ = false;

  std::vector<std::thread> readers_;
};

}  // namespace library
