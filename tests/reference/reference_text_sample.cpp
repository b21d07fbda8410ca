#include "reference/reference_text_sample.h"

#include <string_view>

#include "library/gb18030_decoder.h"
#include "library/sample_encoding.h"
#include "library/sample_plan.h"
#include "platform/files.h"
#include "text/utf8_validation.h"

namespace library {

core::Expected<std::string> referenceReadTextSample(const std::string& path) {
  const core::Expected<std::int64_t> size = platform::fileSize(path);
  if (!size) return core::fail(size.error());
  const core::Expected<StorySample> sample = referenceReadStorySampleBytes(path, *size);
  if (!sample) return core::fail(sample.error());
  return referenceDecodeSample(*sample);
}

core::Expected<StorySample> referenceReadStorySampleBytes(const std::string& path,
                                                          std::int64_t size) {
  const SamplePlan plan = planSample(size);
  if (!plan.sampled()) {
    core::Expected<std::string> content = platform::readFileUpTo(path, plan.Pieces[0].Length);
    if (!content) return core::fail(content.error());
    return StorySample{std::move(*content)};
  }
  core::Expected<platform::ReadOnlyFile> file = platform::ReadOnlyFile::open(path);
  if (!file) return core::fail(file.error());
  return referenceReadSamplePieces(size,
                                   [&](std::int64_t offset, char* buffer, std::size_t length) {
                                     return file->readAt(offset, buffer, length);
                                   });
}

StorySample referenceReadSamplePieces(std::int64_t size, const PositionedRead& readAt) {
  const SamplePlan plan = planSample(size);
  auto readPiece = [&](const SamplePiece& piece) {
    std::string bytes(piece.Length, '\0');
    bytes.resize(readAt(piece.Offset, bytes.data(), piece.Length));
    return bytes;
  };
  const std::string head = readPiece(plan.Pieces[0]);
  const std::string middle = readPiece(plan.Pieces[1]);
  const std::string tail = readPiece(plan.Pieces[2]);
  StorySample sample;
  sample.Sampled = true;
  sample.HeadSize = head.size();
  sample.MiddleSize = middle.size();
  sample.Bytes = head + std::string(middleMarker) + middle + std::string(tailMarker) +
                 tail.substr(0, keptTailLength(head.size(), middle.size(), tail.size()));
  return sample;
}

std::string referenceDecodeSample(const StorySample& sample) {
  const std::string_view all = sample.Bytes;
  const std::size_t headSize = sample.Sampled ? sample.HeadSize : all.size();
  const std::size_t mark = byteOrderMarkLength(all.substr(0, headSize));
  if (!sample.Sampled) {
    const std::string_view rest = all.substr(mark);
    return text::isValidUtf8(rest) ? std::string(rest) : decodeGb18030(rest);
  }
  const std::size_t middleStart = sample.HeadSize + middleMarker.size();
  const std::size_t tailStart = middleStart + sample.MiddleSize + tailMarker.size();
  const std::string_view pieces[3] = {all.substr(mark, sample.HeadSize - mark),
                                      all.substr(middleStart, sample.MiddleSize),
                                      all.substr(tailStart)};
  bool utf8 = true;
  for (std::string_view piece : pieces) utf8 = utf8 && text::isValidUtf8(cutUtf8Characters(piece));
  auto decoded = [&](std::string_view piece) {
    return utf8 ? std::string(cutUtf8Characters(piece)) : decodeGb18030(piece);
  };
  return decoded(pieces[0]) + std::string(middleMarker) + decoded(pieces[1]) +
         std::string(tailMarker) + decoded(pieces[2]);
}

}  // namespace library
