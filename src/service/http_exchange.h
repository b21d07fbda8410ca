// One HTTP request and the answer being built for it, free of sockets so that handlers, the router
// and the cross-origin wrapper can be tested as plain functions.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace service {

struct Request {
  std::string method;  // as sent, case preserved ("GET", "OPTIONS", "options", ...)
  std::string path;    // the target up to "?", still percent-encoded
  std::string query;   // the target after the first "?", without it; empty when there is none
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
  // True once the caller has closed its connection, so that an answer would never be read. Set
  // by the server; empty (never gone) for a request made elsewhere, as in tests.
  std::function<bool()> callerGone;

  // The first value of a header, compared without regard to letter case; empty when absent.
  std::string header(std::string_view name) const;
  bool hasHeader(std::string_view name) const;
};

// What the server does once the answer has been written (or failed to be written).
enum class AfterResponse {
  keepServing,
  exitProcess,  // end the process with status 0: the update hand-over has started the restarter
  closeUnanswered,  // the caller has gone: write nothing and close the connection
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order first set
  std::string body;
  AfterResponse after = AfterResponse::keepServing;

  // Sets a header, replacing any earlier value of the same name (letter case ignored).
  void setHeader(std::string_view name, std::string value);
  // The header's value, or nullptr when it is not set.
  const std::string* header(std::string_view name) const;
};

// A request handler fills in the response; it never throws for expected failures: every
// failure is an answer. (An unexpected exception ends only its own connection.)
using Handler = std::function<void(Response&, const Request&)>;

}  // namespace service
