#include "reference/reference_text_sample.h"

#include <utility>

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
  return referenceDecodeSample(sample->views());
}

core::Expected<StorySample> referenceReadStorySampleBytes(const std::string& path,
                                                          std::int64_t size) {
  const SamplePlan plan = planSample(size);
  if (!plan.sampled()) {
    core::Expected<std::string> content = platform::readFileUpTo(path, plan.Pieces[0].Length);
    if (!content) return core::fail(content.error());
    content->erase(0, byteOrderMarkLength(*content));
    return StorySample{{std::move(*content)}};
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
  std::string head = readPiece(plan.Pieces[0]);
  std::string middle = readPiece(plan.Pieces[1]);
  std::string tail = readPiece(plan.Pieces[2]);
  tail.resize(keptTailLength(head.size(), middle.size(), tail.size()));
  head.erase(0, byteOrderMarkLength(head));
  return StorySample{{std::move(head), std::move(middle), std::move(tail)}};
}

std::string referenceDecodeSample(std::span<const std::string_view> pieces) {
  const bool sampled = pieces.size() > 1;
  auto kept = [&](std::string_view piece) { return sampled ? cutUtf8Characters(piece) : piece; };
  bool utf8 = true;
  for (std::string_view piece : pieces) utf8 = utf8 && text::isValidUtf8(kept(piece));
  std::string text;
  const std::string_view markers[] = {middleMarker, tailMarker};
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    if (k > 0) text += markers[k - 1];
    text += utf8 ? std::string(kept(pieces[k])) : decodeGb18030(pieces[k]);
  }
  return text;
}

}  // namespace library
