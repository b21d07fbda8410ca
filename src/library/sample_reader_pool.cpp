/*
 * Lends readers out last in, first out, with one mutex guarding the waiting list.
 */
#include "library/sample_reader_pool.h"

namespace library {

std::unique_ptr<SampleReader> SampleReaderPool::take() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!waiting_.empty()) {
      std::unique_ptr<SampleReader> reader = std::move(waiting_.back());
      waiting_.pop_back();
      return reader;
    }
  }
  // Made after the lock is released, so building a reader holds up no other thread.
  return std::make_unique<SampleReader>();
}

void SampleReaderPool::giveBack(std::unique_ptr<SampleReader> reader) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A null reader is ignored; with kept_ 2 and two waiting, a third is destroyed.
  if (reader && waiting_.size() < kept_) waiting_.push_back(std::move(reader));
}

}  // namespace library
