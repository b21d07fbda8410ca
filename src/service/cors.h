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

// The answer to a pre-flight, before withCORS: 204 with no body. A page on a public origin asks
// before it reaches a loopback address (Access-Control-Request-Private-Network: true, sent by
// Chromium-based browsers before their Local Network Access prompt); only a page, one with an
// Origin header, gets "Access-Control-Allow-Private-Network: true" back. That the origin is
// allowed is checked before: a page that is not is refused with 403 and never gets here.
Response preflightAnswer(const Request& request);

}  // namespace service
