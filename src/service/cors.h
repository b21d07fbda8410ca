// The cross-origin wrapper around every route: the hub page runs on another origin, so every
// routed answer carries the three Access-Control headers, and a pre-flight (method exactly
// "OPTIONS") is answered here with 204 and no body without calling the wrapped handler.
// When LOCAL_PLUGIN_ALLOWED_ORIGINS lists origins, the answer names the caller's origin instead
// of "*", and a caller from any other origin gets 403 (caller_policy.h).
#pragma once

#include "service/http_exchange.h"

namespace service {

Handler withCORS(Handler handler);

}  // namespace service
