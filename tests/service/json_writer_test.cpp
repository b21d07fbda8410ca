#include "service/json_writer.h"

#include <gtest/gtest.h>

namespace service {
namespace {

TEST(JsonWriterTest, StringEscaping) {
  struct Case {
    std::string Input;
    std::string Encoded;
  };
  // clang-format off
  const Case cases[] = {
      {"", "\"\""},
      {"plain 中文", "\"plain 中文\""},
      {"quote \" backslash \\", "\"quote \\\" backslash \\\\\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {std::string("\x00\x01\x1f\x0b", 4), "\"\\u0000\\u0001\\u001f\\u000b\""},
      {"<a>&", "\"\\u003ca\\u003e\\u0026\""},
      {"\x7f", "\"\x7f\""},
      {"\u2028\u2029\u2027", "\"\\u2028\\u2029\u2027\""},
      {"a\xff" "b", "\"a\\ufffdb\""},                          // stray byte
      {"\xe4\xb8" "x", "\"\\ufffd\\ufffdx\""},                 // truncated sequence: one per byte
      {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},           // surrogate
      {"\xc0\xaf", "\"\\ufffd\\ufffd\""},                      // overlong
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},            // outside the BMP stays UTF-8
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(json::encode(json::Value(c.Input)), c.Encoded) << "input: " << c.Input;
  }
}

TEST(JsonWriterTest, ObjectsSortKeysRecordsKeepOrder) {
  // Keys are sorted by their bytes: "B" (0x42) comes before "a" (0x61), "a" before the longer
  // "ab", and "中" last, as its first UTF-8 byte is 0xE4.
  json::Object object{{"b", 1}, {"a", true}, {"B", "x"}, {"中", false}, {"ab", int64_t{-7}}};
  EXPECT_EQ(json::encode(object), R"({"B":"x","a":true,"ab":-7,"b":1,"中":false})");

  // A Record keeps the order in which it was written. The size is 2^53 + 1, which a double cannot
  // hold, so it comes out right only if integers are never passed through one.
  json::Record record{{"title", "t"}, {"genre", "g"}, {"size", int64_t{9007199254740993}}};
  EXPECT_EQ(json::encode(json::Array{record, json::Array{}}),
            R"([{"title":"t","genre":"g","size":9007199254740993},[]])");
}

TEST(JsonWriterTest, WriteJsonSetsHeadersStatusAndExactBody) {
  const Response response = writeJSON(404, errorObject("本地插件接口不存在。"));
  EXPECT_EQ(response.Status, 404);
  EXPECT_EQ(response.Body, "{\"error\":\"本地插件接口不存在。\"}");
  EXPECT_EQ(response.Headers,
            (std::vector<std::pair<std::string, std::string>>{
                {"Content-Type", "application/json; charset=utf-8"}}));  // framing is the server's
}

}  // namespace
}  // namespace service
