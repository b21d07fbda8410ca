#include "service/request_answer.h"

#include <optional>

#include "service/cors.h"
#include "service/json_writer.h"

namespace service {

namespace {

// The methods the endpoints serve: GET, HEAD (GET without its body) and the pre-flight. Method
// names are case-sensitive: "get" is not GET.
bool isServedMethod(const std::string& method) {
  return method == "GET" || method == "HEAD" || method == "OPTIONS";
}

Response methodNotAllowed() {
  Response answer = writeJSON(405, errorObject("本地插件只接受 GET、HEAD 和 OPTIONS 请求。"));
  answer.setHeader("Allow", "GET, HEAD, OPTIONS");
  return answer;
}

}  // namespace

Outcome answerRequest(const Request& request, const Router& router, const CallerPolicy& policy) {
  if (std::optional<Response> refusal = policy.refuseHost(request)) return std::move(*refusal);

  const std::optional<std::string> allowOrigin = allowOriginValue(policy.origins(), request);
  if (!allowOrigin) return forbidden(std::string(otherOriginRefusal));
  auto withHeaders = [&](Response answer) {
    return withCORS(std::move(answer), *allowOrigin, policy.origins());
  };
  // A POST or a DELETE must not start what a GET starts (an update, a scan).
  if (!isServedMethod(request.Method)) return withHeaders(methodNotAllowed());

  std::variant<const Route*, Response> found = router.find(request);
  // The router's own 301 and 400 carry the headers too, so that a page can read them.
  if (Response* own = std::get_if<Response>(&found)) return withHeaders(std::move(*own));
  const Route& route = *std::get<const Route*>(found);

  if (request.Method == "OPTIONS") return withHeaders(preflightAnswer(request));
  if (route.Access == RouteAccess::scriptRequestsOnly && !isScriptRequest(request)) {
    return withHeaders(forbidden(std::string(notScriptRefusal)));
  }

  Outcome outcome = route.Handle(request);
  if (outcome.answer()) *outcome.answer() = withHeaders(std::move(*outcome.answer()));
  return outcome;
}

}  // namespace service
