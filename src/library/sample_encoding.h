// The encoding decision: whether the bytes of a sample are taken as UTF-8 or decoded as GB18030.
//
// The sample comes as its pieces (sample_plan.h), the UTF-8 byte-order mark already dropped from
// the first and the tail already cut at the sample limit.
// - A whole file (one piece) is UTF-8 when it is strict UTF-8 (RFC 3629).
// - A sampled file (three pieces) is cut at fixed byte offsets, which may fall inside characters.
//   So each piece is tested on its own after dropping the characters cut at its two ends
//   (cutUtf8Characters), and the sample is UTF-8 when all three pass. Its text is then the three
//   trimmed pieces joined by the two markers; otherwise each untrimmed piece is decoded with
//   gb18030 on its own and the three texts are joined by the markers. Either way a cut character
//   cannot change the decision, and both markers reach the text intact.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace library {

// True when the sample, given as its one or three pieces, is taken as UTF-8.
bool isUtf8Sample(std::span<const std::string_view> pieces);

// The same for a sampled file whose first `piecesPassed` pieces are known to pass isUtf8Piece (a
// reader that tests the head before it reads the rest): only the pieces after them are tested, so
// that no piece is tested twice.
bool isUtf8Sample(std::span<const std::string_view> pieces, std::size_t piecesPassed);

// True when one piece of a sampled file passes the test; a sampled file is UTF-8 when all three
// do, so one that fails decides the whole sample.
bool isUtf8Piece(std::string_view piece);

// The piece without the characters that a cut at either end may have split: (a) the whole run
// of continuation bytes 0x80-0xBF at its start, and (b) at its end, the last 1 to 3 bytes when
// they form a proper prefix of a valid UTF-8 sequence (a lead byte C2-F4 followed by fewer
// continuation bytes than it needs, E0 only with A0-BF, ED with 80-9F, F0 with 90-BF and F4 with
// 80-8F as second byte).
std::string_view cutUtf8Characters(std::string_view piece);

}  // namespace library
