// Why the gb18030 pieces are decoded apart: a lead byte cut at the end of a piece must not
// swallow the marker's line feed.
#include "library/text_sample.h"

#include "library/gb18030_decoder.h"
#include "library/sample_bytes.h"
#include "library/sample_encoding.h"

namespace library {

core::Expected<std::string> readTextSample(const std::string& path) {
  SampleBytes sample;
  sample.read(path);
  if (!sample.status()) return core::fail(sample.status().error());
  return decodeSampleText(sample.pieces());
}

std::string decodeSampleText(std::span<const std::string_view> pieces) {
  const std::string_view markers[] = {middleMarker, tailMarker};
  const bool utf8 = isUtf8Sample(pieces);
  const bool sampled = pieces.size() > 1;
  std::size_t bytes = 0;
  for (std::string_view piece : pieces) bytes += piece.size();
  std::string text;
  // GB18030 takes 2 bytes for a Chinese character that UTF-8 writes in 3.
  text.reserve((utf8 ? bytes : bytes + bytes / 2) + middleMarker.size() + tailMarker.size());
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    if (k > 0) text.append(markers[k - 1]);
    if (!utf8) {
      // The gb18030 text is empty only when the bytes are, so it never falls back to the bytes.
      appendGb18030Decoded(pieces[k], text);
    } else {
      text.append(sampled ? cutUtf8Characters(pieces[k]) : pieces[k]);
    }
  }
  return text;
}

}  // namespace library
