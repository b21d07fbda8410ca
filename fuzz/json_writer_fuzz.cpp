// The JSON writer on any bytes: whatever a file name, a title or a snippet holds, the answer must
// be valid JSON (RFC 8259, UTF-8) that a browser decodes back to the text, each byte that is not
// valid UTF-8 read as U+FFFD, with "<", ">", "&", U+2028 and U+2029 never written raw.
//
// The input is used as a string, as an object key and inside an array, in a record and in a map;
// the output is parsed by the strict reader below (written for this check, apart from the writer)
// and compared with the expected document.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "service/json_writer.h"
#include "utf8_reference.h"

namespace {

using namespace service;

// A parsed document in the shape the writer produces (no null, integers only).
struct Node {
  enum { boolean, number, string, array, object } Kind;
  bool Truth = false;
  int64_t Integer = 0;
  std::string Text;
  std::vector<Node> Items;
  std::vector<std::pair<std::string, Node>> Fields;

  bool operator==(const Node&) const = default;
};

// A strict reader of the JSON the writer emits; nullopt on any deviation from RFC 8259.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}

  std::optional<Node> document() {
    std::optional<Node> value = parseValue(0);
    if (!value || position_ != in_.size()) return std::nullopt;
    return value;
  }

 private:
  std::optional<Node> parseValue(int depth) {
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
    return parseInteger();
  }

  std::optional<Node> parseInteger() {
    const size_t start = position_;
    if (position_ < in_.size() && in_[position_] == '-') ++position_;
    const size_t digits = position_;
    while (position_ < in_.size() && in_[position_] >= '0' && in_[position_] <= '9') ++position_;
    if (position_ == digits) return std::nullopt;
    if (in_[digits] == '0' && position_ - digits > 1) return std::nullopt;  // no leading zeros
    int64_t value = 0;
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
            if (!consume("\\u")) return std::nullopt;
            std::optional<char32_t> low = hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (*low - 0xDC00);
          }
          appendUtf8(out, codePoint);
          break;
        }
        default: return std::nullopt;
      }
    }
    return std::nullopt;  // unterminated
  }

  std::optional<char32_t> hex4() {
    if (in_.size() - position_ < 4) return std::nullopt;
    char32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = in_[position_++];
      int digit = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<char32_t>(digit);
    }
    return value;
  }

  static void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  bool consume(std::string_view token) {
    if (in_.substr(position_, token.size()) != token) return false;
    position_ += token.size();
    return true;
  }

  std::string_view in_;
  size_t position_ = 0;
};

Node expected(const json::Value& value);

struct ExpectedNode {
  Node operator()(bool b) const { return Node{Node::boolean, b, 0, {}, {}, {}}; }
  Node operator()(int64_t v) const { return Node{Node::number, false, v, {}, {}, {}}; }
  Node operator()(const std::string& s) const {
    return Node{Node::string, false, 0, fuzzing::withReplacements(s), {}, {}};
  }
  Node operator()(const json::Array& items) const {
    Node result{Node::array, false, 0, {}, {}, {}};
    for (const json::Value& item : items) result.Items.push_back(expected(item));
    return result;
  }
  template <class Fields>
  Node operator()(const Fields& fields) const {
    Node result{Node::object, false, 0, {}, {}, {}};
    for (const auto& [key, field] : fields) {
      result.Fields.emplace_back(fuzzing::withReplacements(key), expected(field));
    }
    return result;
  }
};

// The document a browser must see for a value: its strings with invalid bytes replaced.
Node expected(const json::Value& value) { return std::visit(ExpectedNode{}, value.data()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  int64_t number = 0;
  std::memcpy(&number, data, size < sizeof number ? size : sizeof number);

  const json::Value value = json::Record{
      {"text", text},
      {text, json::Array{text, number, true}},
      {"map", json::Object{{text, false}, {"", text}}},
  };
  const std::string out = json::encode(value);

  FUZZ_CHECK(fuzzing::isStrictUtf8(out));
  for (std::string_view raw : {"<", ">", "&", "\u2028", "\u2029"}) {
    FUZZ_CHECK(out.find(raw) == std::string::npos);
  }
  const std::optional<Node> document = Reader(out).document();
  FUZZ_CHECK(document.has_value());
  FUZZ_CHECK(*document == expected(value));
  return 0;
}
