// A request's head as the server reads it, free of sockets: the parser with the server's limits,
// the refusal of a head that cannot be served, and the socket-free Request made from it. The
// server drives the parser over its connection; the request fuzz target drives the same parser
// over bytes in memory.
#pragma once

#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/status.hpp>

#include <cstddef>
#include <optional>

#include "service/discard_body.h"
#include "service/http_exchange.h"

namespace service {

// Request bodies are never read by a handler; they are still consumed (and dropped as they come)
// so that a keep-alive connection stays in step, up to this size.
inline constexpr size_t requestBodyLimit = 8 << 20;

using RequestParser = boost::beast::http::request_parser<DiscardBody>;
using RequestHead = boost::beast::http::request_header<>;

// Sets the head limit (requestHeaderLimit, server.h) and the body limit above on a parser that
// has read nothing yet.
void limitRequest(RequestParser& parser);

// Why a request whose head has been read cannot be served, or nothing when it can: a
// Transfer-Encoding other than chunked last, or an HTTP/1.1 request without exactly one Host
// header.
std::optional<boost::beast::http::status> malformedHead(const RequestParser& parser);

// The request for the handlers: method, path and query (an absolute-form target routed by its
// path, its authority kept for the Host check; "OPTIONS *" as "/"), and the headers in order.
Request toRequest(const RequestHead& message);

}  // namespace service
