// The undecoded sample of one file, read into a buffer kept from file to file: its size, then the
// reads that sample_plan.h places: one open, the size from the open file, one read or three
// positioned reads (the head's first, the others only if the reader asks for them), one close.
// Reading is apart from decoding (sample_reader.h) so that reader threads can read the next files
// of a scan while its own thread analyses this one (sample_read_ahead.h). Tested by
// tests/library/sample_bytes_test.cpp, sample_bytes_posix_test.cpp and, against the reference
// reader, sample_reader_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/expected.h"
#include "platform/files.h"

namespace library {

class SampleBytes {
 public:
  // Reads the sample of the file at path, in place of the one before: opens it, takes its size
  // from the open file, then reads as read(path, size) does, with no second open. Not for two
  // threads at once.
  void read(const std::string& path);

  // Reads as read(path) does, except that of a sampled file only the head piece, keeping the file
  // open for readRest(): a GB18030 novel whose head alone fills the analysed text needs nothing
  // more, and its middle and tail are then neither read from the disk nor copied.
  void readHead(const std::string& path);
  // Of a sampled file that readHead read, the middle and tail pieces, as read(path) reads them;
  // nothing otherwise. Closes the file.
  void readRest();
  // Or instead closes the file, the pieces staying the head alone.
  void leaveRestUnread() { file_.reset(); }
  // Whether readHead left pieces to readRest: the file is sampled, its head read, and open.
  bool hasRestToRead() const { return file_.has_value(); }

  // Reads the sample of the file at path whose size was taken just before. Failure: "open ..."
  // or "read ..." (errors inside the pieces of a sampled file are not reported). A file that has
  // changed since gives what the reads placed by `size` obtain, as the tests' reference reader
  // does; a whole file is never read past wholeFileLimit bytes.
  void read(const std::string& path, std::int64_t size);

  // Makes the last read a failure (one that was cut short by an exception): the pieces empty,
  // the file closed, the status `failure`.
  void fail(core::Status failure);

  // Of the last read: the file's size, 0 when it could not be taken (as a row reports it).
  std::int64_t size() const { return size_; }
  // Success, or the failure: "stat <path>: <reason>", "open ..." or "read ..."; the pieces are
  // then empty.
  const core::Status& status() const { return status_; }
  // The one piece of a whole file, or the head, middle and tail pieces of a larger one: the first
  // without a UTF-8 byte-order mark, the tail already cut where the sample limit cuts it. Valid
  // until the next read.
  std::span<const std::string_view> pieces() const { return {pieces_, count_}; }
  // The bytes the reads of the file obtained (a byte-order mark and the part of the tail past the
  // sample limit included).
  std::size_t bytesRead() const { return bytesRead_; }
  bool sampled() const { return count_ == 3; }

 private:
  // Reads the pieces that `size` places, through file_, which it opens first when it is not; of
  // a sampled file only the head when headOnly, keeping file_ open.
  void readAfterSize(const std::string& path, bool headOnly);
  core::Status readPieces(const std::string& path, bool headOnly);
  void dropPieces();  // shows one empty piece

  // sampleRoom bytes, allocated by the first read, the pieces at their places (SamplePiece::At).
  // Left uninitialised: the reads fill what the pieces show.
  std::unique_ptr<char[]> buffer_;
  std::optional<platform::ReadOnlyFile> file_;  // open only between readHead and readRest
  std::size_t bytesRead_ = 0;                   // of a sampled file before readRest, the head's
  std::int64_t size_ = 0;
  core::Status status_;
  std::size_t count_ = 1;
  std::string_view pieces_[3];
};

}  // namespace library
