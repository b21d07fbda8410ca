// The fast path of a scan's reading. What readTextSample does in three steps, each over the whole
// sample (read into a new buffer, decode into another, then normalise a copy), is done here in
// buffers kept from file to file, touching of each sample only what the analysis reads:
// - Reading: the same system calls as readStorySampleBytes into one buffer: a whole file with one
//   open and one read, a larger one with one open and three positioned reads. For a whole file
//   the read that reports no errors is tried first and kept when it gave exactly the size taken
//   just before; otherwise (an empty or special file, a read error, a file that changed size)
//   the file is read again with readFileUpTo, for its exact bytes or its exact failure.
// - The encoding decision is made on the whole sample, as decodeSample makes it, with the fast
//   validation of text::isValidUtf8.
// - A UTF-8 sample is the text: its pieces and the markers go to the normaliser as they lie.
// - A GB18030 sample is decoded in parts (decodeGb18030Part), each part sized by the code points
//   the normaliser still takes, and decoding stops once it is full.
// - The normaliser (text_normalizer.h) collapses the whitespace by hand and stops at
//   normalizedTextLimit code points; the title text is the start of the decoded text.
// Guarantee: titleText() and normalizedText() equal firstRunes(readTextSample(path), 2000) and
// normalizeText(readTextSample(path)), and a failure is readTextSample's. Tested by
// tests/library/sample_reader_test.cpp on files of every kind, and end to end by
// tests/e2e/test_scan_golden.py, which holds whole scans to answers recorded before this reader.
#include "library/sample_reader.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "library/gb18030_decoder.h"
#include "library/text_decode.h"
#include "library/text_normalizer.h"
#include "library/text_sample.h"
#include "library/title.h"
#include "platform/file_read.h"
#include "text/utf8.h"
#include "text/utf8_validation.h"

namespace library {
namespace {

constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

// Where the three pieces of a sampled file are read to in the byte buffer.
constexpr std::size_t middlePieceAt = headPieceLength;
constexpr std::size_t tailPieceAt = headPieceLength + middlePieceLength;
constexpr std::size_t byteRoom = headPieceLength + middlePieceLength + tailPieceLength;
static_assert(byteRoom >= wholeFileLimit);

// Decoding a GB18030 piece goes in parts of at least this many bytes.
constexpr std::size_t smallestDecodedPart = 8192;

std::size_t byteOrderMarkLength(std::string_view head) {
  return head.starts_with(utf8ByteOrderMark) ? utf8ByteOrderMark.size() : 0;
}

// The first n code points of the text made of the parts (valid UTF-8 each), as a view into the
// first part when it holds them all, or else copied into `joined`.
std::string_view firstCodePoints(std::span<const std::string_view> parts, std::size_t n,
                                 std::string& joined) {
  const std::size_t inFirst = text::byteOffsetOfRune(parts[0], n);
  if (inFirst < parts[0].size() || parts.size() == 1) return parts[0].substr(0, inFirst);
  joined.clear();
  for (std::string_view part : parts) {
    const std::string_view taken = part.substr(0, text::byteOffsetOfRune(part, n));
    joined.append(taken);
    n -= text::countRunes(taken);
    if (n == 0) break;
  }
  return joined;
}

}  // namespace

SampleReader::SampleReader()
    : bytes_(byteRoom, '\0'), normalized_(4 * normalizedTextLimit + TextNormalizer::slack, '\0') {}

platform::Status SampleReader::read(const std::string& path) {
  titleText_ = normalizedText_ = {};
  platform::Status status = readBytes(path);
  if (!status) return status;

  bool utf8;
  if (!sampled_) {
    utf8 = text::isValidUtf8(pieces_[0]);
  } else {
    utf8 = true;
    for (std::string_view piece : pieces_) utf8 = utf8 && text::isValidUtf8(cutUtf8Characters(piece));
  }
  if (utf8) {
    decodeUtf8();
  } else {
    decodeGb18030();
  }
  return status;
}

platform::Status SampleReader::readBytes(const std::string& path) {
  const platform::Expected<std::int64_t> size = platform::fileSize(path);
  if (!size) return platform::fail(size.error());

  char* const bytes = bytes_.data();
  if (*size <= wholeFileLimit) {
    sampled_ = false;
    std::size_t length = 0;
    bool whole = false;
    if (*size > 0) {
      platform::Expected<platform::ReadOnlyFile> file = platform::ReadOnlyFile::open(path);
      if (!file) return platform::fail(file.error());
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
  platform::Expected<platform::ReadOnlyFile> file = platform::ReadOnlyFile::open(path);
  if (!file) return platform::fail(file.error());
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

void SampleReader::decodeUtf8() {
  std::string_view parts[5];
  std::size_t count = 0;
  if (!sampled_) {
    parts[count++] = pieces_[0];
  } else {
    parts[count++] = cutUtf8Characters(pieces_[0]);
    parts[count++] = middleMarker;
    parts[count++] = cutUtf8Characters(pieces_[1]);
    parts[count++] = tailMarker;
    parts[count++] = cutUtf8Characters(pieces_[2]);
  }
  TextNormalizer normalizer(normalized_.data(), normalizedTextLimit);
  for (std::size_t i = 0; i < count; ++i) {
    if (!normalizer.append(parts[i])) break;
  }
  normalizedText_ = normalizer.text();
  titleText_ = firstCodePoints(std::span(parts, count), titleSampleCodePoints, title_);
}

void SampleReader::decodeGb18030() {
  TextNormalizer normalizer(normalized_.data(), normalizedTextLimit);
  std::size_t decodedSize = 0;
  auto makeRoom = [&](std::size_t bytes) {
    if (decoded_.size() < decodedSize + bytes) {
      decoded_.resize(std::max(decodedSize + bytes, 2 * decoded_.size()));
    }
  };
  const std::string_view markers[] = {middleMarker, tailMarker};
  const std::size_t pieces = sampled_ ? 3 : 1;
  for (std::size_t k = 0; k < pieces && !normalizer.full(); ++k) {
    if (k > 0) {  // each piece is decoded on its own, the markers standing between them as text
      const std::string_view marker = markers[k - 1];
      makeRoom(marker.size());
      std::memcpy(decoded_.data() + decodedSize, marker.data(), marker.size());
      normalizer.append(std::string_view(decoded_.data() + decodedSize, marker.size()));
      decodedSize += marker.size();
    }
    const std::string_view piece = pieces_[k];
    std::size_t position = 0;
    while (position < piece.size() && !normalizer.full()) {
      // Two bytes a code point, as Chinese text takes; more parts follow where it takes fewer.
      const std::size_t wanted = 2 * (normalizedTextLimit - normalizer.codePoints());
      const std::size_t until = std::min(piece.size(), position + std::max(wanted, smallestDecodedPart));
      makeRoom(gb18030PartRoom(position, until));
      char* const start = decoded_.data() + decodedSize;
      const char* const end = decodeGb18030Part(piece, position, until, start);
      normalizer.append(std::string_view(start, end - start));
      decodedSize = end - decoded_.data();
    }
  }
  normalizedText_ = normalizer.text();
  const std::string_view decoded(decoded_.data(), decodedSize);
  titleText_ = firstCodePoints(std::span(&decoded, 1), titleSampleCodePoints, title_);
}

}  // namespace library
