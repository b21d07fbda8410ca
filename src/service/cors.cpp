#include "service/cors.h"

namespace service {

Response withCORS(Response answer, const std::string& allowOrigin, const OriginPolicy& origins) {
  Response framed;
  framed.Status = answer.Status;
  framed.Body = std::move(answer.Body);
  if (!allowOrigin.empty()) framed.setHeader("Access-Control-Allow-Origin", allowOrigin);
  if (!origins.AnyOrigin) framed.setHeader("Vary", "Origin");
  framed.setHeader("Access-Control-Allow-Methods", "GET, OPTIONS");
  framed.setHeader("Access-Control-Allow-Headers", "Content-Type");
  // Set last through setHeader, so a header the answer already has replaces the value above but
  // keeps its place.
  for (auto& [name, value] : answer.Headers) framed.setHeader(name, std::move(value));
  return framed;
}

Response preflightAnswer(const Request& request) {
  Response answer;
  answer.Status = 204;
  if (request.hasHeader("Origin") &&
      request.header("Access-Control-Request-Private-Network") == "true") {
    answer.setHeader("Access-Control-Allow-Private-Network", "true");
  }
  return answer;
}

}  // namespace service
