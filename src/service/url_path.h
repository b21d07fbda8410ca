// The path of a request target: percent-decoding, the clean form the router insists on, and the
// escaped form of a path for a Location header. Tested by tests/service/url_path_test.cpp.
#pragma once

#include <string>
#include <string_view>

namespace service {

// The clean form of a decoded URL path: one leading "/", no repeated slashes, no "." segments,
// each ".." removing the segment before it, a trailing "/" kept when the path had one.
std::string cleanUrlPath(std::string_view path);

// Percent-decodes a URL path; false when an escape is malformed.
bool decodeUrlPath(std::string_view raw, std::string& decoded);

// The escaped form of a decoded path for a Location header.
std::string escapeUrlPath(std::string_view path);

}  // namespace service
