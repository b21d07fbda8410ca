#pragma once

#include "service/http_exchange.h"

namespace service {

// Answers 404 with the error object "本地插件接口不存在。": every path that is not an endpoint.
Response notFoundHandler(const Request& request);

}  // namespace service
