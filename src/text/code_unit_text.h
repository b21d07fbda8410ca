// A valid UTF-8 text beside its code points as 16-bit units (kernels::toCodeUnits), converted once
// where the text is made and read by whatever scans it by code points: the keyword matcher steps
// once a character instead of once a byte. Marks taken while converting turn a code point's
// index back into its byte offset without counting from the start. Tested by
// tests/text/code_unit_text_test.cpp.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace text {

class CodeUnitText {
 public:
  CodeUnitText() = default;
  // Room for a text of this many code points, taken once: storage that grows while converting is
  // fresh memory, which the system hands out a page fault at a time.
  explicit CodeUnitText(std::size_t codePoints);

  // Converts `text`, which must be valid UTF-8 (isValidUtf8), in place of the text before,
  // reusing the storage. The text's bytes must stay unchanged while this refers to them.
  void assign(std::string_view text);
  void clear();

  std::string_view bytes() const { return bytes_; }
  // One unit per code point: the code point up to U+FFFF, kernels::unitAboveFFFF above.
  std::u16string_view units() const { return {units_.get(), count_}; }

  // The byte offset at which code point `index` begins, or the size of the text when `index` is
  // the number of code points. index <= units().size().
  std::size_t byteOffsetOf(std::size_t index) const;

 private:
  void reserve(std::size_t units);

  std::string_view bytes_;
  std::unique_ptr<char16_t[]> units_;
  std::size_t room_ = 0;
  std::size_t count_ = 0;
  // (code points before, bytes before) at the start of each stretch converted, about every
  // markBytes bytes, ascending.
  std::vector<std::pair<std::size_t, std::size_t>> marks_;
};

}  // namespace text
