// The settings that list several values (allowed origins, trusted update origins) are written
// the same way: entries separated by commas, each trimmed of Unicode white space, empty ones
// skipped. Tested by tests/text/ascii_test.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text {

std::vector<std::string_view> settingListEntries(std::string_view setting);

// True for an origin as a browser writes it in an Origin header: "http" or "https", "://", a
// host in lower case (letters, digits, "-" and ".", or an IPv6 address in brackets) and an
// optional port of 1 to 65535 without leading zeros; nothing before or after, no path, not even
// a trailing "/".
bool isSerializedOrigin(std::string_view text);

// The line that refuses a setting at start: NAME="value": <why and the expected form>. Control
// characters in the value are shown as \xNN, so that the line stays one line.
std::string settingRefusal(std::string_view name, std::string_view value, std::string_view why);

// The refusal of a setting that lists origins, for its first entry that is not an origin as a
// browser writes it (isSerializedOrigin); nothing when every entry is one, or when the value is
// blank. The line says: "<entry>" is not an origin; expected <expected>, each
// scheme://host[:port] in lower case with no path or trailing slash, e.g. <example>. A value
// that is not blank but lists nothing (only commas) is refused with: no origin is listed;
// expected <expected>, e.g. <example>.
std::optional<std::string> originListRefusal(std::string_view name, std::string_view value,
                                             std::string_view expected, std::string_view example);

}  // namespace text
