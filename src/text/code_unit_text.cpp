/*
 * Keeps a text with its 16-bit units in a buffer that grows but never shrinks, filled by assign,
 * or by a caller through unitsRoom and then adopt.
 */
#include "text/code_unit_text.h"

#include <algorithm>

#include "text/byte_kernels.h"

namespace text {

void CodeUnitText::reserve(std::size_t units) {
  const std::size_t room = units + std::max(kernels::codeUnitSlack, kernels::plainCopySlack);
  if (room_ >= room) return;
  // The old units are not carried over, so reserve must come before writing.
  units_ = std::make_unique_for_overwrite<char16_t[]>(room);
  room_ = room;
}

void CodeUnitText::assign(std::string_view text) {
  bytes_ = text;
  reserve(text.size());  // a text has no more code points than bytes
  count_ = kernels::toCodeUnits(text, units_.get());
}

char16_t* CodeUnitText::unitsRoom(std::size_t units) {
  reserve(units);
  return units_.get();
}

void CodeUnitText::adopt(std::string_view text, std::size_t count) {
  bytes_ = text;
  count_ = count;
}

void CodeUnitText::clear() {
  bytes_ = {};
  count_ = 0;
}

// Both positions count units, with from at most to.
std::size_t CodeUnitText::bytesOf(std::size_t from, std::size_t to) const {
  return kernels::utf8Length({units_.get() + from, to - from});
}

}  // namespace text
