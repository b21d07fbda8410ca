#include "library/sample_read_ahead.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "core/expected.h"
#include "library/sample_reader_pool.h"

namespace library {
namespace {

constexpr std::size_t none = static_cast<std::size_t>(-1);

}  // namespace

SampleReadAhead::SampleReadAhead(const std::vector<std::string>& paths,
                                 SampleReaderPool& readerPool, ReadAheadOptions options,
                                 SampleRead read)
    : paths_(paths),
      readerPool_(readerPool),
      filesAhead_(std::max<std::size_t>(options.FilesAhead, 1)),
      read_(std::move(read)) {
  const std::size_t slotCount = std::min(filesAhead_, paths.size());
  for (std::size_t i = 0; i < slotCount; ++i) slots_.push_back(readerPool_.take());
  readyIn_.assign(slotCount, none);
  // More readers than files ahead would only wait.
  const std::size_t readers = std::min({options.Readers, filesAhead_, paths.size()});
  for (std::size_t i = 0; i < readers; ++i) {
    try {
      readers_.emplace_back([this] { readFiles(); });
    } catch (const std::system_error&) {
      break;  // no more threads to be had: next() reads what the readers leave
    }
  }
}

SampleReadAhead::~SampleReadAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  slotFreed_.notify_all();
  for (std::thread& reader : readers_) reader.join();
  for (std::unique_ptr<SampleReader>& slot : slots_) readerPool_.giveBack(std::move(slot));
}

void SampleReadAhead::readFiles() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // A slot is free for file j once the scan has gone past file j - filesAhead_.
    slotFreed_.wait(lock, [&] {
      return stopping_ || nextToRead_ >= paths_.size() || nextToRead_ < current_ + filesAhead_;
    });
    if (stopping_ || nextToRead_ >= paths_.size()) return;
    const std::size_t index = nextToRead_++;
    SampleReader& slot = *slots_[index % filesAhead_];
    lock.unlock();
    readInto(slot, index);
    lock.lock();
    readyIn_[index % filesAhead_] = index;
    if (index == current_) fileReady_.notify_one();  // the scan waits for no other file
  }
}

void SampleReadAhead::readInto(SampleReader& slot, std::size_t index) noexcept {
  const std::string& path = paths_[index];
  // A reader thread's whole work passes through here, so nothing escapes its entry: an exception
  // there would end the process, not only this file.
  try {
    if (read_) {
      read_(slot, path);
    } else {
      (void)slot.read(path);  // the status stays in the slot
    }
  } catch (const std::exception& fault) {
    slot.fail(core::fail("read " + path + ": " + fault.what()));
  } catch (...) {
    slot.fail(core::fail("read " + path + ": unexpected failure"));
  }
}

const SampleReader& SampleReadAhead::next(std::size_t index) {
  SampleReader& slot = *slots_[index % filesAhead_];
  std::unique_lock<std::mutex> lock(mutex_);
  current_ = index;
  if (nextToRead_ == index) {  // no reader has taken it: read it here
    ++nextToRead_;
    lock.unlock();
    slotFreed_.notify_one();  // the slot of the file before is free
    readInto(slot, index);
    lock.lock();
    readyIn_[index % filesAhead_] = index;
    return slot;
  }
  slotFreed_.notify_one();
  fileReady_.wait(lock, [&] { return readyIn_[index % filesAhead_] == index; });
  return slot;
}

std::size_t SampleReadAhead::filesBegun() {
  std::lock_guard<std::mutex> lock(mutex_);
  return nextToRead_;
}

}  // namespace library
