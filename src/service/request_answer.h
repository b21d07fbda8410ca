// Everything the service does with one request, in one place and free of sockets: the Host check
// (before routing, so that a page on a rebound DNS name does not even get a redirect), the allowed
// origins, the method (anything but GET, HEAD and OPTIONS gets 405 before any endpoint runs), the
// route (the router's own 301 and 400 included), the pre-flight, the script-only guard, and the
// endpoint itself. Every answer past the origin check gets the cross-origin headers. The server
// frames and writes what comes out.
#pragma once

#include "service/caller_policy.h"
#include "service/http_exchange.h"
#include "service/router.h"

namespace service {

Outcome answerRequest(const Request& request, const Router& router, const CallerPolicy& policy);

}  // namespace service
