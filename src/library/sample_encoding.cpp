// Why the pieces of a sampled file are trimmed before the UTF-8 test: its piece boundaries are
// fixed byte offsets, so in a UTF-8 file a character may be split at any of them, and an
// untrimmed piece would then fail the test and send a UTF-8 novel through gb18030. The trim
// removes only bytes that a cut can leave behind; a UTF-8 error anywhere else still fails the
// test.
#include "library/sample_encoding.h"

#include <algorithm>

#include "text/utf8_validation.h"

namespace library {
namespace {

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

bool isUtf8Piece(std::string_view piece) { return text::isValidUtf8(cutUtf8Characters(piece)); }

bool isUtf8Sample(std::span<const std::string_view> pieces) {
  if (pieces.size() == 1) return text::isValidUtf8(pieces[0]);
  return isUtf8Sample(pieces, 0);
}

bool isUtf8Sample(std::span<const std::string_view> pieces, std::size_t piecesPassed) {
  for (std::string_view piece : pieces.subspan(std::min(piecesPassed, pieces.size()))) {
    if (!isUtf8Piece(piece)) return false;
  }
  return true;
}

}  // namespace library
