// The samples of a scan's files, read and decoded ahead of its analysis. While the scan's own
// thread analyses one file, a few reader threads read and decode the samples of the next ones, so
// that the disk has several requests in flight and neither reading nor decoding waits for the
// analysis. The files are handed out strictly in the order of the list, each exactly as
// SampleReader::read gives it.
//
// Bounds: at most `filesAhead` samples exist at once (the one being analysed and those read
// ahead of it), whatever the number of files, each in a SampleReader reused from file to file
// (sample_reader.h says what one keeps). The readers never run further ahead than that, and the
// destructor stops them and waits for them: no reader outlives the object, and one that is
// reading when it is stopped finishes that file first. A reader that cannot be started is done
// without: the scan's thread reads what no reader has taken. A read that throws (memory running
// out for a sample, say) makes that file's sample a failure, "read <path>: <what went wrong>", on
// whichever thread it happened; the other files and the scan go on.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "library/sample_reader.h"
#include "library/sample_reader_pool.h"

namespace library {

// Reads the sample of one file into a reader: SampleReader::read, unless a test puts a failing
// one in its place.
using SampleRead = std::function<void(SampleReader& reader, const std::string& path)>;

struct ReadAheadOptions {
  std::size_t Readers = 4;     // threads reading; 0 reads each file on the scan's thread
  std::size_t FilesAhead = 8;  // samples in memory at once; at least 1
};

// The readers a pool kept between scans holds: enough for two scans' read-ahead at once.
inline constexpr std::size_t readersKeptForTwoScans = 2 * ReadAheadOptions{}.FilesAhead;

class SampleReadAhead {
 public:
  // Starts reading the files at `paths`, which must outlive this object, into readers taken from
  // `readerPool` (and given back to it at the end), which must outlive it too.
  // `read` (empty: SampleReader::read) reads each file.
  SampleReadAhead(const std::vector<std::string>& paths, SampleReaderPool& readerPool,
                  ReadAheadOptions options = {}, SampleRead read = {});
  ~SampleReadAhead();

  SampleReadAhead(const SampleReadAhead&) = delete;
  SampleReadAhead& operator=(const SampleReadAhead&) = delete;

  // The sample of paths[index], once it is read and decoded; index is the one after the previous
  // call's (0 first). Valid until the next call; the previous file's reader is free for the
  // readers again. Only the scan's thread calls this.
  const SampleReader& next(std::size_t index);

  // How many files the readers and next() have begun to read so far.
  std::size_t filesBegun();

 private:
  void readFiles();
  // Reads paths_[index] into `slot`, its failure or fault kept in the slot; never throws.
  void readInto(SampleReader& slot, std::size_t index) noexcept;

  const std::vector<std::string>& paths_;
  SampleReaderPool& readerPool_;
  const std::size_t filesAhead_;
  const SampleRead read_;
  std::vector<std::unique_ptr<SampleReader>> slots_;  // file i in slots_[i % filesAhead_]

  std::mutex mutex_;
  // Each waiter waits on its own condition, so that a finished file wakes only the scan's thread
  // and a freed slot only one reader: waking all of them for every file costs more than the wait.
  std::condition_variable slotFreed_;  // readers wait here for room ahead of the scan
  std::condition_variable fileReady_;  // the scan's thread waits here for its next file
  // Guarded by mutex_: the file being analysed, the next file no one has begun to read, which
  // file each slot holds complete (npos: none yet), and whether the readers must end.
  std::size_t current_ = 0;
  std::size_t nextToRead_ = 0;
  std::vector<std::size_t> readyIn_;
  bool stopping_ = false;

  std::vector<std::thread> readers_;
};

}  // namespace library
