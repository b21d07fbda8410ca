// The query string decoded as form data: percent escapes decoded, "+" is a space. A pair with a
// bad percent escape or a bare ";" is dropped as if absent; the other pairs still count.
// Tested by tests/service/query_string_test.cpp.
#pragma once

#include <string>
#include <string_view>

namespace service {

// The first value of `key` in the query; empty when absent (or when every pair for it was dropped).
std::string firstQueryValue(std::string_view query, std::string_view key);

}  // namespace service
