/*
 * Turns a Value tree into compact JSON text by appending to one string. encode starts appendValue,
 * which visits the alternative held; arrays, maps and records call appendValue again for their
 * elements, so recursion goes as deep as the nesting. writeJSON wraps the finished text in a
 * Response.
 */
#include "service/json_writer.h"

#include "text/utf8.h"

namespace service::json {

void appendString(std::string& out, std::string_view text) {
  static constexpr char hexDigits[] = "0123456789abcdef";
  out.push_back('"');
  size_t position = 0;
  while (position < text.size()) {
    const unsigned char byte = static_cast<unsigned char>(text[position]);
    if (byte >= 0x80) {
      const text::DecodedCodePoint decoded = text::decodeCodePoint(text, position);
      // A valid code point from 0x80 up takes at least two bytes in UTF-8, so length 1 here marks
      // an invalid byte.
      if (decoded.Length == 1) {
        out.append("\\ufffd");  // one replacement per invalid byte
      } else if (decoded.CodePoint == 0x2028 || decoded.CodePoint == 0x2029) {
        out.append(decoded.CodePoint == 0x2028 ? "\\u2028" : "\\u2029");
      } else {
        out.append(text.substr(position, decoded.Length));
      }
      // The whole sequence is consumed here, so the one-byte step at the loop's end must be
      // skipped.
      position += decoded.Length;
      continue;
    }
    switch (byte) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      case '<': out.append("\\u003c"); break;
      case '>': out.append("\\u003e"); break;
      case '&': out.append("\\u0026"); break;
      default:
        if (byte < 0x20) {
          out.append("\\u00");
          out.push_back(hexDigits[byte >> 4]);
          out.push_back(hexDigits[byte & 0xF]);
        } else {
          out.push_back(static_cast<char>(byte));
        }
    }
    ++position;
  }
  out.push_back('"');
}

namespace {

// Declared ahead because the containers' code and appendValue call each other.
void appendValue(std::string& out, const Value& value);

// Serves both Object and Record: each iterates as key and value pairs, so the container alone
// decides the order. A key listed twice in a Record is written twice.
template <class Fields>
void appendFields(std::string& out, const Fields& fields) {
  out.push_back('{');
  bool first = true;
  for (const auto& [key, field] : fields) {
    if (!first) out.push_back(',');
    first = false;
    appendString(out, key);
    out.push_back(':');
    appendValue(out, field);
  }
  out.push_back('}');
}

struct ValueAppender {
  std::string& Out;
  void operator()(bool b) const { Out.append(b ? "true" : "false"); }
  void operator()(int64_t v) const { Out.append(std::to_string(v)); }
  void operator()(const std::string& s) const { appendString(Out, s); }
  void operator()(const Array& items) const {
    Out.push_back('[');
    for (size_t i = 0; i < items.size(); ++i) {
      if (i > 0) Out.push_back(',');
      appendValue(Out, items[i]);
    }
    Out.push_back(']');
  }
  void operator()(const Object& object) const { appendFields(Out, object); }
  void operator()(const Record& record) const { appendFields(Out, record); }
};

void appendValue(std::string& out, const Value& value) {
  std::visit(ValueAppender{out}, value.data());
}

}  // namespace

std::string encode(const Value& value) {
  std::string out;
  appendValue(out, value);
  return out;
}

}  // namespace service::json

namespace service {

Response writeJSON(int status, const json::Value& value) {
  Response response;
  response.Status = status;
  response.Body = json::encode(value);
  response.setHeader("Content-Type", "application/json; charset=utf-8");
  return response;
}

json::Value errorObject(std::string message) {
  return json::Object{{"error", json::Value(std::move(message))}};
}

}  // namespace service
