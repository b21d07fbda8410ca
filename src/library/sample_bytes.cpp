// For a whole file the read that reports no errors is tried first and kept when it gave exactly
// the size taken just before; otherwise (an empty or special file, a read error, a file that
// changed size) the file is read again with readFileUpTo, for its exact bytes or its exact
// failure.
#include "library/sample_bytes.h"

#include <cstring>

#include "library/sample_plan.h"
#include "platform/file_read.h"

namespace library {

void SampleBytes::read(const std::string& path) {
  const platform::Expected<std::int64_t> size = platform::fileSize(path);
  if (size) return read(path, *size);
  size_ = 0;
  dropPieces();
  status_ = platform::fail(size.error());
}

void SampleBytes::read(const std::string& path, std::int64_t size) {
  size_ = size;
  dropPieces();
  if (!buffer_) buffer_.reset(new char[sampleRoom]);
  status_ = readPieces(path, size);
  if (!status_) dropPieces();
}

void SampleBytes::dropPieces() {
  count_ = 1;
  pieces_[0] = pieces_[1] = pieces_[2] = {};
}

platform::Status SampleBytes::readPieces(const std::string& path, std::int64_t size) {
  char* const bytes = buffer_.get();
  const SamplePlan plan = planSample(size);
  if (!plan.sampled()) {
    std::size_t length = 0;
    bool whole = false;
    if (size > 0) {
      platform::Expected<platform::ReadOnlyFile> file = platform::ReadOnlyFile::open(path);
      if (!file) return platform::fail(file.error());
      length = file->readAt(0, bytes, plan.Pieces[0].Length);
      whole = length == static_cast<std::size_t>(size);
    }
    if (!whole) {
      const platform::Expected<std::string> content =
          platform::readFileUpTo(path, plan.Pieces[0].Length);
      if (!content) return platform::fail(content.error());
      length = content->size();
      std::memcpy(bytes, content->data(), length);
    }
    const std::string_view file(bytes, length);
    pieces_[0] = file.substr(byteOrderMarkLength(file));
    return {};
  }

  platform::Expected<platform::ReadOnlyFile> file = platform::ReadOnlyFile::open(path);
  if (!file) return platform::fail(file.error());
  std::size_t obtained[3];
  for (std::size_t k = 0; k < 3; ++k) {
    const SamplePiece& piece = plan.Pieces[k];
    obtained[k] = file->readAt(piece.Offset, bytes + piece.At, piece.Length);
  }
  const std::string_view head(bytes, obtained[0]);
  pieces_[0] = head.substr(byteOrderMarkLength(head));
  pieces_[1] = std::string_view(bytes + plan.Pieces[1].At, obtained[1]);
  pieces_[2] = std::string_view(bytes + plan.Pieces[2].At,
                                keptTailLength(obtained[0], obtained[1], obtained[2]));
  count_ = 3;
  return {};
}

}  // namespace library
