// The encoding decision of text_decode.h. Why the pieces of a sampled file are trimmed before the
// UTF-8 test: its piece boundaries are fixed byte offsets, so in a UTF-8 file a character may be
// split at any of them, and an untrimmed piece would then fail the test and send a UTF-8 novel
// through gb18030. The trim removes only bytes that a cut can leave behind; a UTF-8 error
// anywhere else still fails the test. Why the gb18030 pieces are decoded apart: a lead byte cut at
// the end of a piece must not swallow the marker's line feed.
#include "library/text_decode.h"

#include <cstring>
#include <utility>

#include "library/gb18030_decoder.h"
#include "text/utf8_validation.h"

namespace library {
namespace {

constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

bool isContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// True when the bytes (a lead byte and the continuation bytes after it, at most 3 in all) are the
// start of a valid UTF-8 sequence but not all of it.
bool isProperPrefix(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the allowed second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  if (bytes.size() >= length) return false;  // also for a byte that leads no sequence (length 0)
  if (bytes.size() == 1) return true;
  const auto second = static_cast<unsigned char>(bytes[1]);
  return second >= low && second <= high;
}

}  // namespace

std::string_view cutUtf8Characters(std::string_view piece) {
  std::size_t begin = 0;
  while (begin < piece.size() && isContinuation(static_cast<unsigned char>(piece[begin]))) ++begin;
  piece.remove_prefix(begin);
  // Step back over at most two continuation bytes to the byte that would lead the last sequence.
  for (std::size_t tail = 1; tail <= 3 && tail <= piece.size(); ++tail) {
    const std::size_t start = piece.size() - tail;
    if (isContinuation(static_cast<unsigned char>(piece[start]))) continue;
    if (isProperPrefix(piece.substr(start))) piece.remove_suffix(tail);
    break;
  }
  return piece;
}

std::string decodeSample(storySample sample) {
  std::string& bytes = sample.Bytes;
  const std::string_view all = bytes;
  const std::size_t headSize = sample.Sampled ? sample.HeadSize : bytes.size();
  const std::size_t mark =
      headSize >= utf8ByteOrderMark.size() && all.starts_with(utf8ByteOrderMark)
          ? utf8ByteOrderMark.size()
          : 0;

  if (!sample.Sampled) {
    const std::string_view rest = all.substr(mark);
    if (text::isValidUtf8(rest)) {
      bytes.erase(0, mark);
      return std::move(bytes);
    }
    // The gb18030 text is empty only when the bytes are, so it never falls back to the bytes.
    return decodeGb18030(rest);
  }

  const std::size_t middleStart = sample.HeadSize + middleMarker.size();
  const std::size_t tailStart = middleStart + sample.MiddleSize + tailMarker.size();
  const std::string_view pieces[3] = {all.substr(mark, sample.HeadSize - mark),
                                      all.substr(middleStart, sample.MiddleSize),
                                      all.substr(tailStart)};
  const std::string_view trimmed[3] = {cutUtf8Characters(pieces[0]),
                                       cutUtf8Characters(pieces[1]),
                                       cutUtf8Characters(pieces[2])};
  const bool utf8 = text::isValidUtf8(trimmed[0]) && text::isValidUtf8(trimmed[1]) &&
                    text::isValidUtf8(trimmed[2]);
  if (utf8) {
    // Join in place: every part moves towards the front and lands before any byte not yet moved.
    std::size_t written = 0;
    auto keep = [&](std::string_view part) {
      std::memmove(bytes.data() + written, part.data(), part.size());
      written += part.size();
    };
    keep(trimmed[0]);
    keep(middleMarker);
    keep(trimmed[1]);
    keep(tailMarker);
    keep(trimmed[2]);
    bytes.resize(written);
    return std::move(bytes);
  }
  std::string text;
  text.reserve(all.size() + all.size() / 2);
  appendGb18030Decoded(pieces[0], text);
  text.append(middleMarker);
  appendGb18030Decoded(pieces[1], text);
  text.append(tailMarker);
  appendGb18030Decoded(pieces[2], text);
  return text;
}

}  // namespace library
