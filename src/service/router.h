// Finds the route of a request by its path: exact patterns match only their own path, letter case
// included; the pattern "/" catches every other path. A path that is not in clean form (repeated
// slashes, "." or ".." segments) gets the router's own answer, 301 to the cleaned path with the
// query kept, and no route. Complete before serving starts, then only read (thread-safe).
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "service/http_exchange.h"

namespace service {

// Who may reach a route: any caller, or only requests that a browser does not mark as made by
// something other than a script (an image or a link on any page must not start an update).
enum class RouteAccess { anyRequest, scriptRequestsOnly };

struct Route {
  Handler Handle;
  RouteAccess Access = RouteAccess::anyRequest;
};

class Router {
 public:
  // Registers a route; "/" is the catch-all, any other pattern matches its exact path.
  void handle(std::string pattern, Handler handler, RouteAccess access = RouteAccess::anyRequest);

  // The route for the request's path, or the router's own answer: 400 for a path that cannot be
  // decoded, 301 for one that is not clean, 404 when nothing matches and there is no catch-all.
  std::variant<const Route*, Response> find(const Request& request) const;

 private:
  std::vector<std::pair<std::string, Route>> routes_;  // in registration order
};

}  // namespace service
