// The target of a request and where a caller is sent instead: the path (percent-decoding, the
// clean form the router insists on, the escaped form of a path for a Location header), the query
// read as form data, and the redirect to another path of this service.
#pragma once

#include <string>
#include <string_view>

#include "service/http_exchange.h"

namespace service {

// The clean form of a decoded URL path: one leading "/", no repeated slashes, no "." segments,
// each ".." removing the segment before it, a trailing "/" kept when the path had one.
std::string cleanUrlPath(std::string_view path);

// Percent-decodes a URL path ("+" stays itself); false when an escape is malformed.
bool decodeUrlPath(std::string_view raw, std::string& decoded);

// The escaped form of a decoded path for a Location header.
std::string escapeUrlPath(std::string_view path);

// The first value of `key` in the query, decoded as form data (percent escapes decoded, "+" is a
// space); empty when absent. A pair with a bad percent escape or a bare ";" is dropped as if
// absent; the other pairs still count, so the value may come from a later pair.
std::string firstQueryValue(std::string_view query, std::string_view key);

// The answer that sends a caller to another path of this service: 301 with the Location and a
// small HTML page that links to it (the location escaped for HTML).
Response redirectAnswer(const std::string& location);

}  // namespace service
