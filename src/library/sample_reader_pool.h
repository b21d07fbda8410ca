// Sample readers kept from one scan to the next. A reader's buffers (sample_reader.h says what it
// keeps) are large enough that the allocator takes fresh pages from the system for each new one
// and gives them back when it goes, and each page is then a fault on first touch, in every scan.
// Kept readers bring their pages with them. At most `kept` wait between scans. Safe for any
// number of threads.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "library/sample_reader.h"

namespace library {

class SampleReaderPool {
 public:
  // The scan's pool keeps readersKeptForTwoScans (sample_read_ahead.h).
  explicit SampleReaderPool(std::size_t kept) : kept_(kept) {}

  // A kept reader, or a new one when none waits.
  std::unique_ptr<SampleReader> take();
  // Keeps the reader for the next scan, or lets it go when enough wait already.
  void giveBack(std::unique_ptr<SampleReader> reader);

 private:
  const std::size_t kept_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<SampleReader>> waiting_;
};

}  // namespace library
