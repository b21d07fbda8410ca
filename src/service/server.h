// The HTTP/1.1 server: plain TCP on one address, a thread per connection, keep-alive. Request
// headers up to 1 MiB are accepted (a long folder path in a query must fit); larger ones are
// answered 431. A malformed request (an HTTP/1.1 request without exactly one Host header among
// them) is answered 400 and its connection closed. Bodies are read and dropped, up to 8 MiB (413
// above). A connection is closed when its request head is not complete within 30 s, its body
// stalls for 30 s or is not complete within 60 s of its head, its answer's writing makes no
// progress for 60 s (a caller that never reads), or it stays idle for 120 s between keep-alive
// requests; a running handler is never cut. A handler that throws ends only its own connection,
// with one line on standard error; the service goes on. An outcome that ends the process (a
// finished update) starts a drain: the listener is closed, no further request is served, and
// once the requests already running have been answered (at most processEndDrainLimit) the
// process ends with status 0.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "service/http_exchange.h"

namespace service {

inline constexpr size_t requestHeaderLimit = 1 << 20;

// How long a connection may take over each step. The service always runs with these defaults;
// the tests pass shorter ones to watch them act in seconds.
struct ConnectionLimits {
  // The request head, from the connection's start (or, after the first request, its first byte).
  std::chrono::milliseconds HeadTime = std::chrono::seconds(30);
  // Each piece of a request body.
  std::chrono::milliseconds BodyStall = std::chrono::seconds(30);
  // The whole request body, from the end of its head.
  std::chrono::milliseconds BodyTime = std::chrono::seconds(60);
  // An answer's writing without the caller taking any of it.
  std::chrono::milliseconds WriteStall = std::chrono::seconds(60);
  // Between keep-alive requests.
  std::chrono::milliseconds Idle = std::chrono::seconds(120);
};

// How long a finished update lets the requests already running go on before the process ends.
inline constexpr std::chrono::seconds processEndDrainLimit{60};
// The answer (503) to a request that arrives on an open connection during the drain.
inline constexpr const char* drainRefusal = "插件正在更新并重启，请稍后再试。";

// Called once the listener is open, before the first connection is accepted, with the port it
// listens on (the one the system chose when the port asked for was 0).
using ListeningHandler = std::function<void(std::uint16_t port)>;

// Opens the listener on host:port and serves until it fails; `answer` (answerRequest) gives the
// outcome of each request to frame and write, is called on many threads at once and must live as
// long as the process. Returns the failure's text (for example
// "listen tcp 127.0.0.1:8766: bind: Address already in use").
std::string serve(const std::string& host, const std::string& port, const Handler& answer,
                  const ListeningHandler& listening = {}, const ConnectionLimits& limits = {});

}  // namespace service
