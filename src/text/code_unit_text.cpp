#include "text/code_unit_text.h"

#include <algorithm>
#include <cstdint>

#include "text/byte_kernels.h"

namespace text {

void CodeUnitText::reserve(std::size_t units) {
  const std::size_t room = units + std::max(kernels::codeUnitSlack, kernels::plainCopySlack);
  if (room_ >= room) return;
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

std::size_t CodeUnitText::bytesOf(std::size_t from, std::size_t to) const {
  // Branch-free and summed in 16 bits, a block of units at a time, so that the compiler takes
  // many units a vector step (a block's sum stays below 4 * 4096).
  constexpr std::size_t block = 4096;
  const char16_t* unit = units_.get() + from;
  std::size_t bytes = 0;
  for (std::size_t left = to - from; left > 0;) {
    const std::size_t n = left < block ? left : block;
    std::uint16_t sum = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const char16_t u = unit[k];
      sum = static_cast<std::uint16_t>(sum + 1 + (u >= 0x80) + (u >= 0x800) +
                                       (u == kernels::unitAboveFFFF));
    }
    bytes += sum;
    unit += n;
    left -= n;
  }
  return bytes;
}

}  // namespace text
