/*
 * Matches a request's decoded path against the registered patterns and yields a pointer to the
 * stored route or a ready answer.
 */
#include "service/router.h"

#include "service/json_writer.h"
#include "service/request_target.h"

namespace service {

void Router::handle(std::string pattern, Handler handler, RouteAccess access) {
  // find returns pointers into this vector, and growth can move its routes, so register everything
  // first.
  routes_.emplace_back(std::move(pattern), Route{std::move(handler), access});
}

std::variant<const Route*, Response> Router::find(const Request& request) const {
  std::string path;
  if (!decodeUrlPath(request.Path, path) || path.empty() || path.front() != '/') {
    return writeJSON(400, errorObject("Bad Request"));
  }
  const std::string clean = cleanUrlPath(path);
  if (clean != path) {
    std::string location = escapeUrlPath(clean);
    if (!request.Query.empty()) location += "?" + request.Query;
    return redirectAnswer(location);
  }
  const Route* catchAll = nullptr;
  for (const auto& [pattern, route] : routes_) {
    if (pattern == "/") {
      // Only remembered here, so an exact pattern registered later still wins.
      if (!catchAll) catchAll = &route;
    } else if (pattern == path) {
      return &route;
    }
  }
  if (catchAll) return catchAll;
  return writeJSON(404, errorObject("Not Found"));
}

}  // namespace service
