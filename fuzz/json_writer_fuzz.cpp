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
#include "json_reader.h"
#include "service/json_writer.h"
#include "utf8_reference.h"

namespace {

using namespace service;

using fuzzing::Node;

// Declared ahead because the array and object overloads call it for their items, while its
// definition needs the complete ExpectedNode.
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
  // Serves both object forms, the record and the map, by walking their pairs in the container's
  // own order; the writer has to emit the fields in that same order to compare equal.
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
  const std::optional<Node> document = fuzzing::JsonReader(out).document();
  FUZZ_CHECK(document.has_value());
  FUZZ_CHECK(*document == expected(value));
  return 0;
}
