// The one way every endpoint answers: compact JSON, keys of maps in byte order, records in their
// declared field order, with the escaping that the hub page relies on ("<", ">" and "&" as \u003c,
// \u003e, \u0026; U+2028/U+2029 escaped; each byte of invalid UTF-8 as \ufffd).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "service/http_exchange.h"

namespace service::json {

class Value;
using Array = std::vector<Value>;
using Object = std::map<std::string, Value>;                // keys written in byte order
using Record = std::vector<std::pair<std::string, Value>>;  // fields written as listed

class Value {
 public:
  Value(bool b) : data_(b) {}
  Value(int v) : data_(static_cast<int64_t>(v)) {}
  Value(int64_t v) : data_(v) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(Array a) : data_(std::move(a)) {}
  Value(Object o) : data_(std::move(o)) {}
  Value(Record r) : data_(std::move(r)) {}

  const auto& data() const { return data_; }

 private:
  std::variant<bool, int64_t, std::string, Array, Object, Record> data_;
};

// Appends the JSON form of a string (with its quotes) to out.
void appendString(std::string& out, std::string_view text);

// The compact JSON text of a value, with no trailing line feed.
std::string encode(const Value& value);

}  // namespace service::json

namespace service {

// The answer with this status and the value as its body, Content-Type
// "application/json; charset=utf-8". Every endpoint answers through it.
Response writeJSON(int status, const json::Value& value);

// The error object: {"error": message}.
json::Value errorObject(std::string message);

}  // namespace service
