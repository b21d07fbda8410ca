// The undecoded sample of one file, read into a buffer kept from file to file: its size, then the
// whole file (at most wholeFileLimit bytes) or the three pieces of a larger one: one open, the
// size from the open file, one read or three positioned reads, one close. Reading is apart from
// decoding (sample_reader.h) so that reader threads can read the next files of a scan while its
// own thread analyses this one (sample_read_ahead.h). Tested by tests/library/sample_reader_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/expected.h"

namespace library {

class SampleBytes {
 public:
  // The buffer for the bytes of one sample (sampleBufferSize bytes) is allocated on the first read.
  static const std::size_t sampleBufferSize;

  // Reads the sample of the file at path, in place of the one before. Failure: the one
  // readTextSample gives, unchanged. Not for two threads at once.
  void read(const std::string& path);

  // Of the last read: the file's size, 0 when it could not be taken (as a row reports it).
  std::int64_t size() const { return size_; }
  // Success, or the failure of readTextSample(path); the pieces are then empty.
  const platform::Status& status() const { return status_; }
  // False: pieces()[0] is the whole file. True: the head, middle and tail pieces of a larger file.
  bool sampled() const { return sampled_; }
  // pieces()[0] is the whole file or the head, without a UTF-8 byte-order mark; the tail is
  // already cut where the sample limit cuts it. Valid until the next read.
  const std::string_view* pieces() const { return pieces_; }

 private:
  platform::Status readPieces(const std::string& path);

  // A whole file at its start, or the three pieces at fixed places in it. Left uninitialised: the
  // reads fill what the pieces show.
  std::unique_ptr<char[]> buffer_;
  std::int64_t size_ = 0;
  platform::Status status_;
  bool sampled_ = false;
  std::string_view pieces_[3];
};

}  // namespace library
