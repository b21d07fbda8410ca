#include "service/request_head.h"

#include <string>
#include <string_view>

#include "service/server.h"

namespace service {

namespace http = boost::beast::http;

void limitRequest(RequestParser& parser) {
  parser.header_limit(requestHeaderLimit);
  parser.body_limit(requestBodyLimit);
}

// HTTP/1.1 requires exactly one Host header; a second one could name another host than the one
// checked.
std::optional<http::status> malformedHead(const RequestParser& parser) {
  const RequestHead& head = parser.get();
  if (head.count(http::field::transfer_encoding) > 0 && !parser.chunked()) {
    // A body whose end nobody can tell (a coding other than chunked last): the request may be
    // smuggling another one.
    return http::status::bad_request;
  }
  const size_t hosts = head.count(http::field::host);
  if (hosts > 1 || (hosts == 0 && head.version() >= 11)) return http::status::bad_request;
  return std::nullopt;
}

Request toRequest(const RequestHead& message) {
  Request request;
  request.Method = std::string(message.method_string());
  std::string_view target = message.target();
  // An absolute-form target ("http://host/path?q") is routed by its path; its host is checked
  // as a Host header would be.
  if (!target.empty() && target.front() != '/') {
    size_t scheme = target.find("://");
    if (scheme != std::string_view::npos) {
      size_t slash = target.find_first_of("/?", scheme + 3);
      const size_t end = slash == std::string_view::npos ? target.size() : slash;
      request.TargetAuthority = std::string(target.substr(scheme + 3, end - scheme - 3));
      target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
  }
  size_t question = target.find('?');
  request.Path = std::string(target.substr(0, question));
  // "OPTIONS *" asks about the server as a whole: a pre-flight like any other.
  if (request.Path == "*" && message.method() == http::verb::options) request.Path = "/";
  if (question != std::string_view::npos) request.Query = std::string(target.substr(question + 1));
  for (const auto& field : message) {
    request.Headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  }
  return request;
}

}  // namespace service
