// Everything the service does with one request, in one place and free of sockets: the Host check
// (before routing, so that a page on a rebound DNS name does not even get a redirect), the route,
// the allowed origins, the pre-flight, the script-only guard, and the endpoint itself, whose
// answer gets the cross-origin headers. The server frames and writes what comes out.
// Tested by tests/service/request_answer_test.cpp.
#pragma once

#include "service/caller_policy.h"
#include "service/http_exchange.h"
#include "service/router.h"

namespace service {

Outcome answerRequest(const Request& request, const Router& router, const CallerPolicy& policy);

}  // namespace service
