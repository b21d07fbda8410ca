// The cross-origin wrapper around every route: the hub page runs on another origin, so every
// routed answer carries the three Access-Control headers, and a pre-flight (method exactly
// "OPTIONS") is answered here with 204 and no body without calling the wrapped handler.
#pragma once

#include "service/http_exchange.h"

namespace service {

Handler withCORS(Handler handler);

}  // namespace service
