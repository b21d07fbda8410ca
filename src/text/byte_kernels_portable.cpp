// The portable twins of the byte kernels: the rule itself, one byte a step, and for the
// validation an automaton without branches.
//
// Validation: the shift-based automaton (after Per Vognsen's "shift-based DFAs"). The nine states
// of a UTF-8 decoder are numbered as multiples of 6 below 64, and each byte value has one 64-bit
// row holding, at bit s, the 6-bit number of the state that follows state s. One step is then a
// table look-up and a shift, with no branch. Runs of eight ASCII bytes are skipped at once.
#include "text/byte_kernels.h"
#include "text/byte_steps.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace text::kernels::portable {
namespace {

enum DfaState : unsigned {
  accept = 0,
  error = 6,
  oneMore = 12,    // needs one continuation byte 80-BF
  twoMore = 18,    // needs two
  threeMore = 24,  // needs three
  afterE0 = 30,    // needs A0-BF, then one more
  afterED = 36,    // needs 80-9F, then one more
  afterF0 = 42,    // needs 90-BF, then two more
  afterF4 = 48,    // needs 80-8F, then two more
};

// The state that follows `state` on `byte`.
constexpr DfaState nextState(DfaState state, unsigned byte) {
  const bool continuation = byte >= 0x80 && byte <= 0xBF;
  switch (state) {
    case accept:
      if (byte < 0x80) return accept;
      if (byte >= 0xC2 && byte <= 0xDF) return oneMore;
      if (byte == 0xE0) return afterE0;
      if (byte == 0xED) return afterED;
      if (byte >= 0xE1 && byte <= 0xEF) return twoMore;
      if (byte == 0xF0) return afterF0;
      if (byte == 0xF4) return afterF4;
      if (byte >= 0xF1 && byte <= 0xF3) return threeMore;
      return error;
    case oneMore: return continuation ? accept : error;
    case twoMore: return continuation ? oneMore : error;
    case threeMore: return continuation ? twoMore : error;
    case afterE0: return byte >= 0xA0 && byte <= 0xBF ? oneMore : error;
    case afterED: return byte >= 0x80 && byte <= 0x9F ? oneMore : error;
    case afterF0: return byte >= 0x90 && byte <= 0xBF ? twoMore : error;
    case afterF4: return byte >= 0x80 && byte <= 0x8F ? twoMore : error;
    default: return error;
  }
}

constexpr std::array<std::uint64_t, 256> dfaRows = [] {
  std::array<std::uint64_t, 256> rows{};
  constexpr DfaState states[] = {accept,  error,   oneMore, twoMore, threeMore,
                                 afterE0, afterED, afterF0, afterF4};
  for (unsigned byte = 0; byte < 256; ++byte) {
    for (DfaState state : states) {
      rows[byte] |= std::uint64_t{nextState(state, byte)} << state;
    }
  }
  return rows;
}();

bool allAscii(const unsigned char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, 8);
  return (word & 0x8080808080808080u) == 0;
}

}  // namespace

LeadCount leadsUpTo(std::string_view text, std::size_t n) {
  return countLeadsFrom(reinterpret_cast<const unsigned char*>(text.data()), text.size(), 0, 0, n);
}

std::size_t utf8Length(std::u16string_view units) {
  return utf8LengthOf(units.data(), units.size());
}

PlainCopy copyPlainStretch(std::string_view text, char* out, char16_t* units, std::size_t room) {
  return copyPlainStretchFrom(reinterpret_cast<const unsigned char*>(text.data()), text.size(), 0,
                              0, out, units, room);
}

bool isValidUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::uint64_t state = accept;
  std::size_t i = 0;
  while (i < size) {
    if (state == accept && i + 8 <= size && allAscii(bytes + i)) {  // state: low 6 bits only
      i += 8;
      continue;
    }
    // A stretch without the ASCII test; the shift takes only the low 6 bits of the state.
    const std::size_t end = size - i > 64 ? i + 64 : size;
    for (; i < end; ++i) state = dfaRows[bytes[i]] >> (state & 63);
    state &= 63;
    if (state == error) return false;
  }
  return state == accept;
}

std::size_t toCodeUnits(std::string_view text, char16_t* out) {
  return codeUnitsFrom(reinterpret_cast<const unsigned char*>(text.data()), text.size(), 0, 0, out);
}

}  // namespace text::kernels::portable
