// The encoding decision: from the bytes of a sample to its UTF-8 text. Tested by
// tests/library/text_decode_test.cpp.
//
// First a UTF-8 byte-order mark (EF BB BF) at the start of the sample is dropped; no other mark is
// recognised (the GB18030 mark 84 31 95 33 decodes to U+FEFF, a UTF-16 file is simply not UTF-8).
// - A whole file: if the rest is strict UTF-8 (RFC 3629) it is the text, byte for byte; otherwise
//   it is decoded with the WHATWG gb18030 decoder.
// - A sampled file: its pieces are cut at fixed byte offsets, which may fall inside characters. So
//   each piece (the tail as cut at the sample limit) is tested for strict UTF-8 on its own after
//   dropping the characters cut at its two ends (cutUtf8Characters). If all three pass, the text
//   is the three trimmed pieces joined by the two markers; otherwise each untrimmed piece is
//   decoded with gb18030 on its own and the three texts are joined by the markers. Either way a
//   cut character cannot change the decision, and both markers reach the text intact.
#pragma once

#include <string>
#include <string_view>

#include "library/text_sample.h"

namespace library {

// The UTF-8 text of the sample; consumes its bytes (a UTF-8 sample becomes the text in place).
std::string decodeSample(storySample sample);

// The piece without the characters that a cut at either end may have split: (a) the whole run
// of continuation bytes 0x80-0xBF at its start, and (b) at its end, the last 1 to 3 bytes when
// they form a proper prefix of a valid UTF-8 sequence (a lead byte C2-F4 followed by fewer
// continuation bytes than it needs, E0 only with A0-BF, ED with 80-9F, F0 with 90-BF and F4 with
// 80-8F as second byte).
std::string_view cutUtf8Characters(std::string_view piece);

}  // namespace library
