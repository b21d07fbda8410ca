// The connection loop on Boost.Beast (synchronous, one thread per connection). Request logic
// stays in answerRequest and the handlers, which see only Request, Response and Outcome.
#include "service/server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/process.h"
#include "platform/sockets.h"
#include "service/accept_backoff.h"
#include "service/caller_gone_check.h"
#include "service/deadline_stream.h"
#include "service/json_writer.h"
#include "service/port_number.h"
#include "service/request_head.h"

namespace service {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// Once an answer has asked for the process to end (a finished update), the service drains: it
// accepts no new connection and serves no new request, lets the requests still running finish,
// then ends with status 0. A request counts as running from the moment its head has been read
// until its answer has been written. One listener's state, shared with its connection threads,
// which are detached and may outlive the serve call that started them.
struct DrainState {
  std::atomic<bool> Draining{false};
  std::atomic<int> RequestsRunning{0};
};

// How often the accept loop looks for a drain while no connection arrives.
constexpr std::chrono::milliseconds drainCheckInterval{100};

// Counts a request as running unless the drain has begun; the count is taken first, so that
// the drain either sees it or it sees the drain.
class RunningRequest {
 public:
  explicit RunningRequest(DrainState& drain) : drain_(drain) {
    drain_.RequestsRunning.fetch_add(1);
  }
  RunningRequest(const RunningRequest&) = delete;
  RunningRequest& operator=(const RunningRequest&) = delete;
  ~RunningRequest() { drain_.RequestsRunning.fetch_sub(1); }
  bool refused() const { return drain_.Draining.load(); }

 private:
  DrainState& drain_;
};

// Ends the process once the running requests have finished, or the drain's limit has passed.
[[noreturn]] void drainThenExit(tcp::acceptor& acceptor, const DrainState& drain) {
  beast::error_code ignored;
  acceptor.close(ignored);  // new callers are refused by the system from now on
  // A test build takes a shorter drain, in seconds, from MORVANE_TEST_DRAIN_SECONDS.
  const auto deadline =
      std::chrono::steady_clock::now() +
      platform::timeLimitOrTestValue("MORVANE_TEST_DRAIN_SECONDS", processEndDrainLimit);
  while (drain.RequestsRunning.load() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  platform::exitImmediately(0);
}

void logLine(const std::string& message) {
  platform::writeStandardError(platform::localDateTimeText() + " " + message + "\n");
}

// Writes the answer; false when the client has gone. The framing of every answer is decided
// here: Content-Length from the body (none for a status that has no body), the body left out for
// HEAD, and keep-alive as the request asked.
bool writeResponse(DeadlineStream& stream, Response& answer, bool headOnly, bool keepAlive) {
  http::response<http::string_body> message{static_cast<http::status>(answer.Status), 11};
  for (const auto& [name, value] : answer.Headers) message.set(name, value);
  message.keep_alive(keepAlive);
  const bool bodiless = answer.Status == 204 || answer.Status == 304 || answer.Status < 200;
  if (!bodiless) {
    message.set(http::field::content_length, std::to_string(answer.Body.size()));
    if (!headOnly) message.body() = std::move(answer.Body);
  }
  beast::error_code error;
  http::response_serializer<http::string_body> serializer{message};
  if (headOnly || bodiless) {
    http::write_header(stream, serializer, error);
  } else {
    http::write(stream, serializer, error);
  }
  return !error;
}

void writeBareStatus(DeadlineStream& stream, http::status status) {
  http::response<http::string_body> message{status, 11};
  message.set(http::field::content_type, "text/plain; charset=utf-8");
  message.set(http::field::connection, "close");
  message.body() = std::string(http::obsolete_reason(status));
  message.prepare_payload();
  beast::error_code ignored;
  http::write(stream, message, ignored);
}

bool isClosedByPeer(const beast::error_code& error) {
  return error == http::error::end_of_stream || error == asio::error::eof ||
         error == asio::error::connection_reset || error == beast::error::timeout ||
         error == asio::error::connection_aborted;
}

// Whether the caller has gone, asked on the connection's own thread while its request is served.
// Bytes the caller has sent since (a pipelined request, a stray line end) are taken into the
// connection's buffer, where the next request's parser finds them, so that a close behind them
// shows as the end of the stream on every system, whether or not its poll reports the peer's
// hang-up behind unread data. Past the head limit they stay in the socket, and only the system's
// report counts. The socket is non-blocking (DeadlineStream), so this never waits.
bool callerHasGone(tcp::socket& socket, beast::flat_buffer& buffer) {
  if (platform::peerHasClosed(static_cast<platform::SocketHandle>(socket.native_handle()))) {
    return true;
  }
  while (buffer.size() < requestHeaderLimit) {
    beast::error_code error;
    const size_t room = std::min<size_t>(requestHeaderLimit - buffer.size(), 64 << 10);
    buffer.commit(socket.read_some(buffer.prepare(room), error));
    if (error == asio::error::would_block || error == asio::error::try_again) return false;
    if (error) return true;  // the end of the stream, or the connection broken
  }
  return false;
}

void serveConnection(tcp::socket socket, const Handler& answer, const ConnectionLimits& limits,
                     DrainState& drain, std::string& currentRequest) {
  const auto accepted = DeadlineStream::Clock::now();
  const auto handle = static_cast<platform::SocketHandle>(socket.native_handle());
  beast::error_code error;
  std::string remote;
  {
    auto endpoint = socket.remote_endpoint(error);
    if (!error) remote = endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
  }
  DeadlineStream stream(socket, limits.WriteStall);
  beast::flat_buffer buffer;
  for (bool first = true;; first = false) {
    // Between keep-alive requests a caller may stay quiet for a while; once a request has begun
    // (or the connection is new) its head must arrive in full within its time limit.
    if (!first && buffer.size() == 0 &&
        platform::waitUntilReadable(handle, limits.Idle) != platform::SocketReadiness::readable) {
      break;
    }
    stream.expireAt((first ? accepted : DeadlineStream::Clock::now()) + limits.HeadTime);
    RequestParser parser;
    limitRequest(parser);
    http::read_header(stream, buffer, parser, error);
    std::optional<http::status> refusal;
    if (!error) refusal = malformedHead(parser);
    if (refusal) {
      writeBareStatus(stream, *refusal);
      break;
    }
    if (!error && !parser.is_done()) {
      stream.expireWhenStalledFor(limits.BodyStall, DeadlineStream::Clock::now() + limits.BodyTime);
      http::read(stream, buffer, parser, error);
    }
    if (isClosedByPeer(error)) break;
    if (error == http::error::header_limit) {
      writeBareStatus(stream, http::status::request_header_fields_too_large);
      break;
    }
    if (error == http::error::body_limit) {
      writeBareStatus(stream, http::status::payload_too_large);
      break;
    }
    if (error) {
      writeBareStatus(stream, http::status::bad_request);
      break;
    }
    const RequestHead& message = parser.get();
    const bool keepAlive = parser.keep_alive();
    bool sent = false;
    bool endsProcess = false;
    {
      RunningRequest running(drain);
      if (running.refused()) {
        // The service is ending for an update: told so, the caller finds the next one.
        Response ending = writeJSON(503, errorObject(drainRefusal));
        writeResponse(stream, ending, message.method() == http::verb::head, false);
        break;
      }
      Request request = toRequest(message);
      request.CallerGone = callerGoneCheck([&] { return callerHasGone(socket, buffer); });
      currentRequest = remote + " " + request.Path;
      Outcome outcome = answer(request);
      if (!outcome.answer()) break;  // the caller has gone
      Response written = std::move(*outcome.answer());
      sent = writeResponse(stream, written, message.method() == http::verb::head, keepAlive);
      endsProcess = outcome.endsProcess();
    }
    if (endsProcess) drain.Draining.store(true);  // the accept loop ends the process
    if (!sent || !keepAlive || drain.Draining.load()) break;
  }
  socket.shutdown(tcp::socket::shutdown_both, error);
  socket.close(error);
}

// The connection's own thread. Whatever escapes a handler or the connection loop (an exception
// no endpoint expects, such as memory running out) is caught at this entry and ends only this
// connection, with one line on standard error naming the request; the service goes on. A thread
// that a request starts catches at its own entry (the scan's readers, sample_read_ahead.h).
// The thread holds its own share of the drain state, which outlives the serve call.
void connectionThread(
    tcp::socket socket, const Handler& answer, const ConnectionLimits& limits,
    std::shared_ptr<DrainState> drain) {  // NOLINT(performance-unnecessary-value-param)
  std::string currentRequest;             // "<peer> <path>" of the request being served
  try {
    serveConnection(std::move(socket), answer, limits, *drain, currentRequest);
  } catch (const std::exception& fault) {
    logLine("handler fault serving " + currentRequest + ": " + fault.what());
  } catch (...) {
    logLine("handler fault serving " + currentRequest);
  }
}

}  // namespace

std::string serve(const std::string& host, const std::string& port, const Handler& answer,
                  const ListeningHandler& listening, const ConnectionLimits& limits) {
  const std::string address = host + ":" + port;
  const std::optional<std::uint16_t> portNumber = parsePortNumber(port);
  if (!portNumber) return "listen tcp " + address + ": invalid port";
  beast::error_code error;
  auto ip = asio::ip::make_address(host, error);
  if (error) return "listen tcp " + address + ": " + error.message();

  asio::io_context context;
  tcp::acceptor acceptor{context};
  tcp::endpoint endpoint{ip, *portNumber};
  acceptor.open(endpoint.protocol(), error);
  if (!error && platform::listenerReusesAddress) {
    acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  }
  if (!error) acceptor.bind(endpoint, error);
  if (error) return "listen tcp " + address + ": bind: " + error.message();
  acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) return "listen tcp " + address + ": listen: " + error.message();
  const tcp::endpoint bound = acceptor.local_endpoint(error);
  if (!error) acceptor.non_blocking(true, error);
  if (error) return "listen tcp " + address + ": " + error.message();
  if (listening) listening(bound.port());

  const auto drain = std::make_shared<DrainState>();
  AcceptBackoff backoff;
  auto pause = [&](const std::string& what) {
    const AcceptBackoff::Step step = backoff.failed(AcceptBackoff::Clock::now());
    if (step.Log) {
      logLine(what + "; retrying" +
              (step.Unlogged > 0
                   ? " (" + std::to_string(step.Unlogged) + " more since the last line)"
                   : std::string()));
    }
    std::this_thread::sleep_for(step.Wait);
  };
  const auto listener = static_cast<platform::SocketHandle>(acceptor.native_handle());
  for (;;) {
    if (drain->Draining.load()) drainThenExit(acceptor, *drain);
    // Accepting only once a caller waits, so that a drain is noticed while nobody calls. The
    // listener does not block: a caller gone between the wait and the accept is no reason to.
    const platform::SocketReadiness readiness =
        platform::waitUntilReadable(listener, drainCheckInterval);
    if (readiness == platform::SocketReadiness::timedOut) continue;
    tcp::socket socket{context};
    acceptor.accept(socket, error);
    if (error == asio::error::would_block) continue;
    if (error) {
      // Running out of descriptors or memory, or a connection reset before accept, passes:
      // keep serving, without spinning while the table is full.
      if (error == asio::error::no_descriptors || error == asio::error::no_buffer_space ||
          error == asio::error::no_memory || error == asio::error::connection_aborted ||
          error == asio::error::try_again || error == asio::error::interrupted) {
        pause("accept error: " + error.message());
        continue;
      }
      return "accept tcp " + address + ": " + error.message();
    }
    try {
      std::thread(connectionThread, std::move(socket), std::cref(answer), limits, drain).detach();
      backoff.succeeded();
    } catch (const std::system_error& fault) {
      // No thread for it (the system's limit of threads or memory): this caller's connection is
      // closed with the socket, and the service goes on.
      pause(std::string("cannot start a connection thread: ") + fault.what());
    }
  }
}

}  // namespace service
