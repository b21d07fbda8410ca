// Routes a request by its path: exact patterns match only their own path, letter case included;
// the pattern "/" catches every other path. A path that is not in clean form (repeated slashes,
// "." or ".." segments) is answered by the router itself with 301 to the cleaned path, the query
// kept; no handler runs then. Complete before serving starts, then only read (thread-safe).
// Tested by tests/service/router_test.cpp.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "service/http_exchange.h"

namespace service {

class Router {
 public:
  // Registers a handler; "/" is the catch-all, any other pattern matches its exact path.
  void handle(std::string pattern, Handler handler);

  // Answers one request. A path that cannot be decoded gets 400.
  void serve(Response& response, const Request& request) const;

 private:
  std::vector<std::pair<std::string, Handler>> routes_;  // in registration order
};

// The clean form of a decoded URL path: one leading "/", no repeated slashes, no "." segments,
// each ".." removing the segment before it, a trailing "/" kept when the path had one.
std::string cleanUrlPath(std::string_view path);

// Percent-decodes a URL path; false when an escape is malformed.
bool decodeUrlPath(std::string_view raw, std::string& decoded);

// The escaped form of a decoded path for a Location header.
std::string escapeUrlPath(std::string_view path);

}  // namespace service
