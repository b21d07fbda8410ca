// The settings that list several values (allowed origins, trusted update origins) are written
// the same way: entries separated by commas, each trimmed of Unicode white space, empty ones
// skipped. Tested by tests/text/ascii_test.cpp.
#pragma once

#include <string_view>
#include <vector>

namespace text {

std::vector<std::string_view> settingListEntries(std::string_view setting);

}  // namespace text
