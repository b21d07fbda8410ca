#include "service/cors.h"

namespace service {

Handler withCORS(Handler handler) {
  return [handler = std::move(handler)](Response& response, const Request& request) {
    response.setHeader("Access-Control-Allow-Origin", "*");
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
