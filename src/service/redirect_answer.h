// The answer that sends a caller to another path of this service: 301 with the Location and a
// small HTML page that links to it (the location escaped for HTML).
#pragma once

#include <string>

#include "service/http_exchange.h"

namespace service {

Response redirectAnswer(const std::string& location);

}  // namespace service
