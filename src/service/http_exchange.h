// One HTTP request, its answer and what becomes of it, free of sockets so that handlers, the
// router and the caller checks can be tested as plain functions.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace service {

struct Request {
  std::string Method;  // as sent, case preserved ("GET", "OPTIONS", "options", ...)
  std::string Path;    // the target up to "?", still percent-encoded
  std::string Query;   // the target after the first "?", without it; empty when there is none
  std::vector<std::pair<std::string, std::string>> Headers;  // in arrival order
  // True once the caller has closed its connection, so that an answer would never be read. Set
  // by the server; empty (never gone) for a request made elsewhere, as in tests.
  std::function<bool()> CallerGone;
  // The authority of an absolute-form target ("http://host:port/path"): it names the host in
  // place of the Host header, so it is judged by the same rule. Empty for the usual "/path" form.
  std::optional<std::string> TargetAuthority;

  // The first value of a header, compared without regard to letter case; empty when absent.
  std::string header(std::string_view name) const;
  bool hasHeader(std::string_view name) const;
};

struct Response {
  int Status = 200;
  std::vector<std::pair<std::string, std::string>> Headers;  // in the order first set
  std::string Body;  // framing (Content-Length, HEAD, keep-alive) is the server's, not set here

  // Sets a header, replacing any earlier value of the same name (letter case ignored).
  void setHeader(std::string_view name, std::string value);
  // The header's value, or nullptr when it is not set.
  const std::string* header(std::string_view name) const;
};

// What becomes of a request once its handler has run. Most handlers only answer; a Response
// converts to that outcome. Two endpoints have more to say: a scan whose caller has gone answers
// nothing, and an update that has handed over ends the process once its answer is written.
class [[nodiscard]] Outcome {
 public:
  Outcome(Response answer) : answer_(std::move(answer)) {}  // NOLINT: answering is the usual case

  // Nothing is written and the connection is closed: the caller has gone.
  static Outcome callerGone() { return Outcome(); }
  // The answer is written, and then the process ends with status 0, also when writing failed.
  static Outcome answerThenEndProcess(Response answer) {
    Outcome outcome(std::move(answer));
    outcome.endProcess_ = true;
    return outcome;
  }

  std::optional<Response>& answer() { return answer_; }
  const std::optional<Response>& answer() const { return answer_; }
  bool endsProcess() const { return endProcess_; }

 private:
  Outcome() = default;
  std::optional<Response> answer_;
  bool endProcess_ = false;
};

// A request handler: every expected failure is an answer; it never throws for one. (An
// unexpected exception ends only its own connection.)
using Handler = std::function<Outcome(const Request&)>;

}  // namespace service
