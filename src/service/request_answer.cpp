#include "service/request_answer.h"

#include <optional>

#include "service/cors.h"

namespace service {

Outcome answerRequest(const Request& request, const Router& router, const CallerPolicy& policy) {
  if (std::optional<Response> refusal = policy.refuseHost(request)) return std::move(*refusal);

  std::variant<const Route*, Response> found = router.find(request);
  if (Response* own = std::get_if<Response>(&found)) return std::move(*own);
  const Route& route = *std::get<const Route*>(found);

  const std::optional<std::string> allowOrigin = allowOriginValue(policy.origins(), request);
  if (!allowOrigin) return forbidden("本地插件不接受来自这个网页的请求。");
  auto withHeaders = [&](Response answer) {
    return withCORS(std::move(answer), *allowOrigin, policy.origins());
  };
  if (request.Method == "OPTIONS") return withHeaders(preflightAnswer());  // "options" is not one
  if (route.Access == RouteAccess::scriptRequestsOnly && !isScriptRequest(request)) {
    return withHeaders(forbidden("本地插件只接受网页脚本发起的更新请求。"));
  }

  Outcome outcome = route.Handle(request);
  if (outcome.answer()) *outcome.answer() = withHeaders(std::move(*outcome.answer()));
  return outcome;
}

}  // namespace service
