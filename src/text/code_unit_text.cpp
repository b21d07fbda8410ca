#include "text/code_unit_text.h"

#include <algorithm>

#include "text/byte_kernels.h"

namespace text {

namespace {

// The text is converted a stretch of about this many bytes at a time, each ending where a code
// point begins, and the start of each is marked: finding a byte offset then counts at most one
// stretch's code points.
constexpr std::size_t markBytes = 1024;

bool isContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

CodeUnitText::CodeUnitText(std::size_t codePoints) { reserve(codePoints + markBytes); }

void CodeUnitText::reserve(std::size_t units) {
  const std::size_t room = units + kernels::codeUnitSlack;
  if (room_ >= room) return;
  auto grown = std::make_unique_for_overwrite<char16_t[]>(room);
  std::copy_n(units_.get(), count_, grown.get());
  units_ = std::move(grown);
  room_ = room;
}

void CodeUnitText::assign(std::string_view text) {
  bytes_ = text;
  marks_.clear();
  count_ = 0;
  for (std::size_t from = 0; from < text.size();) {
    std::size_t to = std::min(text.size(), from + markBytes);
    while (to < text.size() && isContinuation(text[to])) ++to;
    // A stretch has no more code points than bytes.
    if (room_ < count_ + (to - from) + kernels::codeUnitSlack) {
      reserve(std::max(count_ + (to - from), 2 * room_));
    }
    marks_.push_back({count_, from});
    count_ += kernels::toCodeUnits(text.substr(from, to - from), units_.get() + count_);
    from = to;
  }
}

void CodeUnitText::clear() {
  bytes_ = {};
  count_ = 0;
  marks_.clear();
}

std::size_t CodeUnitText::byteOffsetOf(std::size_t index) const {
  if (index >= count_) return bytes_.size();
  // The last mark at or before the index; the first mark is at 0.
  const auto mark = std::prev(std::upper_bound(
      marks_.begin(), marks_.end(), index,
      [](std::size_t i, const std::pair<std::size_t, std::size_t>& m) { return i < m.first; }));
  const auto [codePoints, offset] = *mark;
  return offset + kernels::leadsUpTo(bytes_.substr(offset), index - codePoints).Offset;
}

}  // namespace text
