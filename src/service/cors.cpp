#include "service/cors.h"

namespace service {

Response withCORS(Response answer, const std::string& allowOrigin, const originPolicy& origins) {
  Response framed;
  framed.status = answer.status;
  framed.body = std::move(answer.body);
  if (!allowOrigin.empty()) framed.setHeader("Access-Control-Allow-Origin", allowOrigin);
  if (!origins.AnyOrigin) framed.setHeader("Vary", "Origin");
  framed.setHeader("Access-Control-Allow-Methods", "GET, OPTIONS");
  framed.setHeader("Access-Control-Allow-Headers", "Content-Type");
  for (auto& [name, value] : answer.headers) framed.setHeader(name, std::move(value));
  return framed;
}

Response preflightAnswer() {
  Response answer;
  answer.status = 204;
  return answer;
}

}  // namespace service
