// For a whole file the read that reports no errors is tried first and kept when it gave exactly
// the size taken just before; otherwise (an empty or special file, a read error, a file that
// changed size) the file is read again with readFileUpTo, for its exact bytes or its exact
// failure.
#include "library/sample_bytes.h"

#include <cstring>
#include <optional>
#include <utility>

#include "library/sample_plan.h"
#include "platform/files.h"

namespace library {

void SampleBytes::read(const std::string& path) {
  readHead(path);
  readRest();
}

void SampleBytes::readHead(const std::string& path) {
  file_.reset();
  // The size comes from the open file, so that the path is looked up once (under Wine every
  // lookup is a round trip to its server). A file that does not open is asked for its size
  // apart, which gives the size and the failure that come first.
  core::Expected<platform::ReadOnlyFile> file = platform::ReadOnlyFile::open(path);
  const core::Expected<std::int64_t> size = file ? file->size(path) : platform::fileSize(path);
  size_ = size ? *size : 0;
  dropPieces();
  if (!size) {
    status_ = core::fail(size.error());
    return;
  }
  if (!file) {
    status_ = core::fail(file.error());
    return;
  }
  file_.emplace(std::move(*file));
  readAfterSize(path, true);
}

void SampleBytes::read(const std::string& path, std::int64_t size) {
  file_.reset();
  size_ = size;
  dropPieces();
  readAfterSize(path, false);
}

void SampleBytes::readAfterSize(const std::string& path, bool headOnly) {
  if (!buffer_) buffer_.reset(new char[sampleRoom]);
  status_ = readPieces(path, headOnly);
  if (!status_) {
    dropPieces();
    file_.reset();
  }
}

void SampleBytes::readRest() {
  if (!file_) return;
  const SamplePlan plan = planSample(size_);
  char* const bytes = buffer_.get();
  std::size_t obtained[3] = {bytesRead_, 0, 0};  // so far only the head is read
  for (std::size_t k = 1; k < 3; ++k) {
    const SamplePiece& piece = plan.Pieces[k];
    obtained[k] = file_->readAt(piece.Offset, bytes + piece.At, piece.Length);
  }
  file_.reset();
  bytesRead_ += obtained[1] + obtained[2];
  pieces_[1] = std::string_view(bytes + plan.Pieces[1].At, obtained[1]);
  pieces_[2] = std::string_view(bytes + plan.Pieces[2].At,
                                keptTailLength(obtained[0], obtained[1], obtained[2]));
  count_ = 3;
}

void SampleBytes::fail(core::Status failure) {
  file_.reset();
  dropPieces();
  status_ = std::move(failure);
}

void SampleBytes::dropPieces() {
  count_ = 1;
  bytesRead_ = 0;
  pieces_[0] = pieces_[1] = pieces_[2] = {};
}

core::Status SampleBytes::readPieces(const std::string& path, bool headOnly) {
  const std::int64_t size = size_;
  auto openOnce = [&]() -> core::Status {
    if (file_) return {};
    core::Expected<platform::ReadOnlyFile> opened = platform::ReadOnlyFile::open(path);
    if (!opened) return core::fail(opened.error());
    file_.emplace(std::move(*opened));
    return {};
  };
  char* const bytes = buffer_.get();
  const SamplePlan plan = planSample(size);
  if (!plan.sampled()) {
    std::size_t length = 0;
    bool whole = false;
    if (size > 0) {
      if (core::Status opened = openOnce(); !opened) return opened;
      length = file_->readAt(0, bytes, plan.Pieces[0].Length);
      whole = length == static_cast<std::size_t>(size);
    }
    file_.reset();  // a whole file is read at once
    if (!whole) {
      const core::Expected<std::string> content =
          platform::readFileUpTo(path, plan.Pieces[0].Length);
      if (!content) return core::fail(content.error());
      length = content->size();
      std::memcpy(bytes, content->data(), length);
    }
    const std::string_view file(bytes, length);
    pieces_[0] = file.substr(byteOrderMarkLength(file));
    bytesRead_ = length;
    return {};
  }

  if (core::Status opened = openOnce(); !opened) return opened;
  bytesRead_ =
      file_->readAt(plan.Pieces[0].Offset, bytes + plan.Pieces[0].At, plan.Pieces[0].Length);
  const std::string_view head(bytes, bytesRead_);
  pieces_[0] = head.substr(byteOrderMarkLength(head));
  if (!headOnly) readRest();
  return {};
}

}  // namespace library
