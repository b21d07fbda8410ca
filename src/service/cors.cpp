#include "service/cors.h"

#include "service/caller_policy.h"

namespace service {

Handler withCORS(Handler handler) {
  return [handler = std::move(handler)](Response& response, const Request& request) {
    const originPolicy& policy = allowedOrigins();
    std::optional<std::string> allowOrigin = allowOriginValue(policy, request);
    if (!allowOrigin) {
      writeForbidden(response, "本地插件不接受来自这个网页的请求。");
      return;
    }
    if (!allowOrigin->empty()) response.setHeader("Access-Control-Allow-Origin", *allowOrigin);
    if (!policy.AnyOrigin) response.setHeader("Vary", "Origin");
    response.setHeader("Access-Control-Allow-Methods", "GET, OPTIONS");
    response.setHeader("Access-Control-Allow-Headers", "Content-Type");
    if (request.method == "OPTIONS") {  // byte-exact: "options" is not a pre-flight
      response.status = 204;
      response.body.clear();
      return;
    }
    handler(response, request);
  };
}

}  // namespace service
