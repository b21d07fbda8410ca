// The HTTP/1.1 server: plain TCP on one address, a thread per connection, keep-alive. Request
// headers up to 1 MiB are accepted (a long folder path in a query must fit); larger ones are
// answered 431. A malformed request (an HTTP/1.1 request without exactly one Host header among
// them) is answered 400 and its connection closed. Bodies are read and dropped, up to 8 MiB (413
// above). A connection whose request head is not complete within 30 s, whose body stalls for
// 30 s, or that stays idle for 120 s between keep-alive requests is closed; a running handler is
// never cut. A handler that throws ends only its own connection, with one line on standard
// error; the service goes on. An outcome that ends the process (a finished update) starts a
// drain: the listener is closed, no further request is served, and once the requests already
// running have been answered (at most processEndDrainLimit) the process ends with status 0.
#pragma once

#include <chrono>
#include <string>

#include <functional>

#include "service/http_exchange.h"

namespace service {

inline constexpr size_t requestHeaderLimit = 1 << 20;
inline constexpr std::chrono::seconds requestHeadTimeLimit{30};
inline constexpr std::chrono::seconds requestBodyStallLimit{30};
inline constexpr std::chrono::seconds connectionIdleLimit{120};
inline constexpr std::chrono::seconds processEndDrainLimit{60};

// What the server asks for each request: the outcome to frame and write (answerRequest).
using RequestHandler = std::function<Outcome(const Request&)>;

// Opens the listener on host:port and serves until it fails; `answer` is called on many threads
// at once and must live as long as the process. Returns the failure's text (for example
// "listen tcp 127.0.0.1:8766: bind: Address already in use").
std::string serve(const std::string& host, const std::string& port, const RequestHandler& answer);

}  // namespace service
