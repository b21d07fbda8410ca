// For a whole file the read that reports no errors is tried first and kept when it gave exactly
// the size taken just before; otherwise (an empty or special file, a read error, a file that
// changed size) the file is read again with readFileUpTo, for its exact bytes or its exact
// failure, as readStorySampleBytes gives them.
#include "library/sample_bytes.h"

#include <algorithm>
#include <cstring>

#include "library/text_sample.h"
#include "platform/file_read.h"

namespace library {
namespace {

constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

// Where the three pieces of a sampled file are read to in the buffer.
constexpr std::size_t middlePieceAt = headPieceLength;
constexpr std::size_t tailPieceAt = headPieceLength + middlePieceLength;
constexpr std::size_t byteRoom = headPieceLength + middlePieceLength + tailPieceLength;
static_assert(byteRoom >= wholeFileLimit);

std::size_t byteOrderMarkLength(std::string_view head) {
  return head.starts_with(utf8ByteOrderMark) ? utf8ByteOrderMark.size() : 0;
}

}  // namespace

const std::size_t SampleBytes::sampleBufferSize = byteRoom;

void SampleBytes::read(const std::string& path) {
  pieces_[0] = pieces_[1] = pieces_[2] = {};
  sampled_ = false;
  if (!buffer_) buffer_.reset(new char[byteRoom]);
  status_ = readPieces(path);
  if (!status_) pieces_[0] = pieces_[1] = pieces_[2] = {};
}

platform::Status SampleBytes::readPieces(const std::string& path) {
  // The size comes from the open file, so that the path is looked up once. A file that does not
  // open is asked for its size apart, which gives the size and the failure that come first.
  platform::Expected<platform::ReadOnlyFile> file = platform::ReadOnlyFile::open(path);
  const platform::Expected<std::int64_t> size = file ? file->size(path) : platform::fileSize(path);
  size_ = size ? *size : 0;
  if (!size) return platform::fail(size.error());
  if (!file) return platform::fail(file.error());

  char* const bytes = buffer_.get();
  if (*size <= wholeFileLimit) {
    std::size_t length = 0;
    bool whole = false;
    if (*size > 0) {
      length = file->readAt(0, bytes, wholeFileLimit);
      whole = length == static_cast<std::size_t>(*size);
    }
    if (!whole) {
      const platform::Expected<std::string> content = platform::readFileUpTo(path, wholeFileLimit);
      if (!content) return platform::fail(content.error());
      length = content->size();
      std::memcpy(bytes, content->data(), length);
    }
    const std::string_view file(bytes, length);
    pieces_[0] = file.substr(byteOrderMarkLength(file));
    return {};
  }

  sampled_ = true;
  const std::size_t head = file->readAt(0, bytes, headPieceLength);
  const std::size_t middle = file->readAt(*size / 2 - middlePieceStartBeforeHalf,
                                          bytes + middlePieceAt, middlePieceLength);
  const std::size_t tail =
      file->readAt(*size - tailPieceLength, bytes + tailPieceAt, tailPieceLength);
  // The joined sample (head, middle marker, middle, tail marker, tail) is cut to sampleLimit
  // bytes, which only the tail can reach.
  const std::size_t beforeTail = head + middleMarker.size() + middle + tailMarker.size();
  const std::string_view headPiece(bytes, head);
  pieces_[0] = headPiece.substr(byteOrderMarkLength(headPiece));
  pieces_[1] = std::string_view(bytes + middlePieceAt, middle);
  pieces_[2] = std::string_view(bytes + tailPieceAt, std::min(tail, sampleLimit - beforeTail));
  return {};
}

}  // namespace library
