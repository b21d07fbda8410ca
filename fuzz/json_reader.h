// A strict reader of the JSON that the service's writer emits (no null, integers only), shared
// by the fuzz targets that check answers: nullopt on any deviation from RFC 8259.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/ascii.h"
#include "text/utf8.h"
#include "utf8_reference.h"

namespace fuzzing {

// A parsed document in the shape the writer produces (no null, integers only).
struct Node {
  // Kind tells which one of the members below carries the value. The others keep their defaults,
  // because the comparison looks at them too.
  enum { boolean, number, string, array, object } Kind;
  bool Truth = false;
  int64_t Integer = 0;
  std::string Text;
  std::vector<Node> Items;
  // A list of pairs rather than a map, so the order of the keys and any repeated key survive
  // parsing and count in the comparison.
  std::vector<std::pair<std::string, Node>> Fields;

  // Compares member by member, and so recursively through Items and Fields: the same fields in
  // another order are not equal.
  bool operator==(const Node&) const = default;
};

// A strict reader of the JSON the writer emits; nullopt on any deviation from RFC 8259.
class JsonReader {
 public:
  // Keeps only a view, so the text must outlive the reader.
  explicit JsonReader(std::string_view in) : in_(in) {}

  // Good for one call per reader, since the position is not reset. The value must end exactly at
  // the end of the input; whitespace is not skipped anywhere, so even "1 " is refused.
  std::optional<Node> document() {
    std::optional<Node> value = parseValue(0);
    if (!value || position_ != in_.size()) return std::nullopt;
    return value;
  }

 private:
  std::optional<Node> parseValue(int depth) {
    // The outermost value has depth 0, so a value inside eight nested arrays is still read and one
    // inside nine is refused. This bounds the recursion.
    if (depth > 8 || position_ >= in_.size()) return std::nullopt;
    const char c = in_[position_];
    if (c == '"') {
      std::optional<std::string> text = parseString();
      if (!text) return std::nullopt;
      return Node{Node::string, false, 0, std::move(*text), {}, {}};
    }
    if (consume("true")) return Node{Node::boolean, true, 0, {}, {}, {}};
    if (consume("false")) return Node{Node::boolean, false, 0, {}, {}, {}};
    if (c == '[') {
      ++position_;
      Node result{Node::array, false, 0, {}, {}, {}};
      // The empty array is settled before the loop, which demands a value after every comma: in
      // "[1,]" the "]" reaches parseInteger, which finds no digit and fails.
      if (consume("]")) return result;
      do {
        std::optional<Node> item = parseValue(depth + 1);
        if (!item) return std::nullopt;
        result.Items.push_back(std::move(*item));
      } while (consume(","));
      if (!consume("]")) return std::nullopt;
      return result;
    }
    if (c == '{') {
      ++position_;
      Node result{Node::object, false, 0, {}, {}, {}};
      if (consume("}")) return result;
      do {
        // parseString skips its first character without looking at it, so the quote has to be
        // checked here.
        if (position_ >= in_.size() || in_[position_] != '"') return std::nullopt;
        std::optional<std::string> key = parseString();
        if (!key || !consume(":")) return std::nullopt;
        std::optional<Node> value = parseValue(depth + 1);
        if (!value) return std::nullopt;
        result.Fields.emplace_back(std::move(*key), std::move(*value));
      } while (consume(","));
      if (!consume("}")) return std::nullopt;
      return result;
    }
    // Whatever starts no other value ends here, so "null" or a space fails for want of a digit.
    return parseInteger();
  }

  std::optional<Node> parseInteger() {
    const size_t start = position_;
    if (position_ < in_.size() && in_[position_] == '-') ++position_;
    // Counted from after the sign, so that "-" alone and "-01" are refused, while "-0" passes as
    // 0.
    const size_t digits = position_;
    while (position_ < in_.size() && in_[position_] >= '0' && in_[position_] <= '9') ++position_;
    if (position_ == digits) return std::nullopt;
    if (in_[digits] == '0' && position_ - digits > 1) return std::nullopt;  // no leading zeros
    int64_t value = 0;
    // from_chars reads the minus itself and reports a value outside int64_t as an error. In "1.5"
    // only the 1 is taken, and the caller then fails on the ".".
    auto [end, error] = std::from_chars(in_.data() + start, in_.data() + position_, value);
    if (error != std::errc() || end != in_.data() + position_) return std::nullopt;
    return Node{Node::number, false, value, {}, {}, {}};
  }

  std::optional<std::string> parseString() {
    ++position_;  // the opening quote
    std::string out;
    while (position_ < in_.size()) {
      const unsigned char c = static_cast<unsigned char>(in_[position_]);
      if (c == '"') {
        ++position_;
        return out;
      }
      if (c < 0x20) return std::nullopt;
      if (c != '\\') {
        const size_t length = fuzzing::validSequenceAt(in_, position_);
        if (length == 0) return std::nullopt;  // JSON text is UTF-8
        out.append(in_.substr(position_, length));
        position_ += length;
        continue;
      }
      if (++position_ >= in_.size()) return std::nullopt;
      const char escape = in_[position_++];
      switch (escape) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::optional<char32_t> unit = hex4();
          if (!unit) return std::nullopt;
          char32_t codePoint = *unit;
          if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) return std::nullopt;  // lone low half
          if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
            // The low half must follow at once as its own escape. For D83D and DE00 the sum is
            // 0x10000 + 0xF400 + 0x200 = 0x1F600.
            if (!consume("\\u")) return std::nullopt;
            std::optional<char32_t> low = hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (*low - 0xDC00);
          }
          text::appendUtf8(out, codePoint);
          break;
        }
        default: return std::nullopt;
      }
    }
    return std::nullopt;  // unterminated
  }

  std::optional<char32_t> hex4() {
    // The position never passes the end, so the subtraction cannot wrap around.
    if (in_.size() - position_ < 4) return std::nullopt;
    char32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = in_[position_++];
      const int digit = text::hexDigitValue(c);
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<char32_t>(digit);
    }
    return value;
  }

  // Moves only on a full match, so callers can try one token after another. At the end of the
  // input the piece is empty and matches no token used here.
  bool consume(std::string_view token) {
    if (in_.substr(position_, token.size()) != token) return false;
    position_ += token.size();
    return true;
  }

  std::string_view in_;
  size_t position_ = 0;
};

}  // namespace fuzzing
