// The byte kernels of every processor but x86-64: the portable twins themselves.
#include "text/byte_kernels.h"

namespace text::kernels {

LeadCount leadsUpTo(std::string_view text, std::size_t n) { return portable::leadsUpTo(text, n); }

PlainCopy copyPlainBytes(std::string_view text, char* out, std::size_t room) {
  return portable::copyPlainBytes(text, out, room);
}

bool isValidUtf8(std::string_view text) { return portable::isValidUtf8(text); }

std::size_t toCodeUnits(std::string_view text, char16_t* out) {
  return portable::toCodeUnits(text, out);
}

const char* instructionSet() { return "portable"; }

}  // namespace text::kernels
