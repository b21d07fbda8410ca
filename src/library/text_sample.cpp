#include "library/text_sample.h"

#include <utility>

#include "library/text_decode.h"
#include "platform/file_read.h"

namespace library {

platform::Expected<std::string> readTextSample(const std::string& path) {
  platform::Expected<std::int64_t> size = platform::fileSize(path);
  if (!size) return platform::fail(size.error());
  platform::Expected<storySample> sample = readStorySampleBytes(path, *size);
  if (!sample) return platform::fail(sample.error());
  return decodeSample(std::move(*sample));
}

platform::Expected<storySample> readStorySampleBytes(const std::string& path, std::int64_t size) {
  if (size <= wholeFileLimit) {
    platform::Expected<std::string> content = platform::readFileUpTo(path, wholeFileLimit);
    if (!content) return platform::fail(content.error());
    return storySample{std::move(*content)};
  }
  platform::Expected<platform::ReadOnlyFile> file = platform::ReadOnlyFile::open(path);
  if (!file) return platform::fail(file.error());
  return readSamplePieces(size, [&](std::int64_t offset, char* buffer, std::size_t length) {
    return file->readAt(offset, buffer, length);
  });
}

storySample readSamplePieces(std::int64_t size, const positionedRead& readAt) {
  storySample sample;
  sample.Sampled = true;
  std::string& bytes = sample.Bytes;
  // Room for all three pieces whole, so that each is read in place; the cut comes last.
  bytes.reserve(headPieceLength + middleMarker.size() + middlePieceLength + tailMarker.size() +
                tailPieceLength);
  auto readPiece = [&](std::int64_t offset, std::int64_t length) {
    const std::size_t start = bytes.size();
    bytes.resize(start + length);  // within the capacity: no reallocation
    const std::size_t obtained = readAt(offset, bytes.data() + start, length);
    bytes.resize(start + obtained);
    return obtained;
  };
  sample.HeadSize = readPiece(0, headPieceLength);
  bytes.append(middleMarker);
  sample.MiddleSize = readPiece(size / 2 - middlePieceStartBeforeHalf, middlePieceLength);
  bytes.append(tailMarker);
  readPiece(size - tailPieceLength, tailPieceLength);
  if (bytes.size() > sampleLimit) bytes.resize(sampleLimit);
  return sample;
}

}  // namespace library
