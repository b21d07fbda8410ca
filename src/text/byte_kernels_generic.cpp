// The byte kernels of every processor but x86-64: the portable twins themselves.
#include "text/byte_kernels.h"

namespace text::kernels {

LeadCount leadsUpTo(std::string_view text, std::size_t n) { return portable::leadsUpTo(text, n); }

PlainCopy copyPlainStretch(std::string_view text, char* out, char16_t* units, std::size_t room) {
  return portable::copyPlainStretch(text, out, units, room);
}

bool isValidUtf8(std::string_view text) { return portable::isValidUtf8(text); }

std::size_t toCodeUnits(std::string_view text, char16_t* out) {
  return portable::toCodeUnits(text, out);
}

std::size_t utf8Length(std::u16string_view units) { return portable::utf8Length(units); }

const char* instructionSet() { return "portable"; }

}  // namespace text::kernels
