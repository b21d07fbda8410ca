// The cross-origin headers of every routed answer: the hub page runs on another origin, so it may
// read an answer only when the answer says so. A pre-flight (method exactly "OPTIONS") is answered
// with 204, no body, and these headers, without running the endpoint.
#pragma once

#include <string>

#include "service/caller_policy.h"
#include "service/http_exchange.h"

namespace service {

// The answer with the cross-origin headers in front of its own: Access-Control-Allow-Origin
// with `allowOrigin` ("*", or the caller's own origin; none when empty), "Vary: Origin" when the
// policy lists origins, and the allowed methods (GET, OPTIONS) and request headers
// (Content-Type).
Response withCORS(Response answer, const std::string& allowOrigin, const OriginPolicy& origins);

// The answer to a pre-flight, before withCORS: 204 with no body.
Response preflightAnswer();

}  // namespace service
