/*
 * Builds a fresh answer with the cross-origin headers first, then moves the given answer's status,
 * body and headers into it.
 */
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

Response preflightAnswer() {
  Response answer;
  answer.Status = 204;
  return answer;
}

}  // namespace service
