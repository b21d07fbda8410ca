// A valid UTF-8 text beside its code points as 16-bit units (kernels::toCodeUnits), converted once
// where the text is made and read by whatever scans it by code points: the keyword matcher steps
// once a character instead of once a byte.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace text {

class CodeUnitText {
 public:
  CodeUnitText() = default;
  // Room for this many units (a text has no more code points than bytes), taken once: storage
  // that grows while converting is fresh memory, which the system hands out a page fault at a
  // time.
  explicit CodeUnitText(std::size_t units) { reserve(units); }

  // Converts `text`, which must be valid UTF-8 (isValidUtf8), in place of the text before,
  // reusing the storage. The text's bytes must stay unchanged while this refers to them.
  void assign(std::string_view text);
  void clear();

  // For a maker that writes the units itself while it makes the text (library::TextNormalizer):
  // room for `units` units and kernels::plainCopySlack more, valid until the next call; then
  // adopt() takes the text whose `count` units were written there, in place of the text before.
  char16_t* unitsRoom(std::size_t units);
  void adopt(std::string_view text, std::size_t count);

  std::string_view bytes() const { return bytes_; }
  // One unit per code point: the code point up to U+FFFF, kernels::unitAboveFFFF above.
  std::u16string_view units() const { return {units_.get(), count_}; }

  // The bytes of the code points [from, to), which is the byte offset of code point `to` counted
  // from that of `from`: 1 to 4 a unit, as UTF-8 encodes its code point. from <= to <=
  // units().size().
  std::size_t bytesOf(std::size_t from, std::size_t to) const;

 private:
  void reserve(std::size_t units);

  std::string_view bytes_;
  std::unique_ptr<char16_t[]> units_;
  std::size_t room_ = 0;
  std::size_t count_ = 0;
};

}  // namespace text
