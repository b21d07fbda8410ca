// The connection loop on Boost.Beast (synchronous, one thread per connection). Request logic
// stays in the router and handlers, which see only Request and Response.
#include "service/server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <exception>
#include <thread>

#include "platform/listen_socket.h"
#include "platform/process_env.h"
#include "service/caller_policy.h"

namespace service {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// Request bodies are never read by a handler; they are still consumed so that a keep-alive
// connection stays in step, up to this size.
constexpr size_t requestBodyLimit = 8 << 20;

void logLine(const std::string& message) {
  platform::writeStandardError(platform::localDateTimeText() + " " + message + "\n");
}

Request toRequest(const http::request<http::string_body>& message) {
  Request request;
  request.method = std::string(message.method_string());
  std::string_view target = message.target();
  // An absolute-form target ("http://host/path?q") is routed by its path.
  if (!target.empty() && target.front() != '/') {
    size_t scheme = target.find("://");
    if (scheme != std::string_view::npos) {
      size_t slash = target.find('/', scheme + 3);
      target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
  }
  size_t question = target.find('?');
  request.path = std::string(target.substr(0, question));
  if (question != std::string_view::npos) request.query = std::string(target.substr(question + 1));
  for (const auto& field : message) {
    request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  }
  return request;
}

// Writes the answer; false when the client has gone.
bool writeResponse(tcp::socket& socket, const Response& answer, bool headOnly, bool keepAlive) {
  http::response<http::string_body> message{static_cast<http::status>(answer.status), 11};
  for (const auto& [name, value] : answer.headers) message.set(name, value);
  message.keep_alive(keepAlive);
  const bool bodiless = answer.status == 204 || answer.status == 304 || answer.status < 200;
  if (!bodiless) {
    if (!answer.header("Content-Length")) {
      message.set(http::field::content_length, std::to_string(answer.body.size()));
    }
    if (!headOnly) message.body() = answer.body;
  }
  beast::error_code error;
  http::response_serializer<http::string_body> serializer{message};
  if (headOnly || bodiless) {
    http::write_header(socket, serializer, error);
  } else {
    http::write(socket, serializer, error);
  }
  return !error;
}

void writeBareStatus(tcp::socket& socket, http::status status) {
  http::response<http::string_body> message{status, 11};
  message.set(http::field::content_type, "text/plain; charset=utf-8");
  message.set(http::field::connection, "close");
  message.body() = std::string(http::obsolete_reason(status));
  message.prepare_payload();
  beast::error_code ignored;
  http::write(socket, message, ignored);
}

void serveConnection(tcp::socket socket, const Router& router, std::string port) {
  beast::error_code error;
  std::string remote;
  {
    auto endpoint = socket.remote_endpoint(error);
    if (!error) remote = endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
  }
  beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::string_body> parser;
    parser.header_limit(requestHeaderLimit);
    parser.body_limit(requestBodyLimit);
    http::read_header(socket, buffer, parser, error);
    if (!error && parser.get().count(http::field::transfer_encoding) > 0 && !parser.chunked()) {
      // A body whose end nobody can tell (a coding other than chunked last): the request may
      // be smuggling another one, so it is refused.
      writeBareStatus(socket, http::status::bad_request);
      break;
    }
    if (!error && !parser.is_done()) http::read(socket, buffer, parser, error);
    if (error == http::error::end_of_stream || error == asio::error::eof ||
        error == asio::error::connection_reset) {
      break;
    }
    if (error == http::error::header_limit) {
      writeBareStatus(socket, http::status::request_header_fields_too_large);
      break;
    }
    if (error == http::error::body_limit) {
      writeBareStatus(socket, http::status::payload_too_large);
      break;
    }
    if (error) {
      writeBareStatus(socket, http::status::bad_request);
      break;
    }
    const auto& message = parser.get();
    Request request = toRequest(message);
    Response answer;
    try {
      // Before routing: a page on a rebound DNS name must not even get the redirect.
      if (request.hasHeader("Host") && !isLocalHost(request.header("Host"), port)) {
        writeForbidden(answer, "本地插件只接受发往本机地址的请求。");
      } else {
        router.serve(answer, request);
      }
    } catch (const std::exception& fault) {
      logLine("handler fault serving " + remote + " " + request.path + ": " + fault.what());
      break;
    } catch (...) {
      logLine("handler fault serving " + remote + " " + request.path);
      break;
    }
    const bool keepAlive = message.keep_alive();
    const bool written = writeResponse(socket, answer, message.method() == http::verb::head, keepAlive);
    if (answer.after == AfterResponse::exitProcess) {
      socket.shutdown(tcp::socket::shutdown_send, error);
      platform::exitImmediately(0);
    }
    if (!written || !keepAlive) break;
  }
  socket.shutdown(tcp::socket::shutdown_both, error);
  socket.close(error);
}

// A port is the decimal text of 0 to 65535; nothing else is accepted (no spaces, no names).
bool parsePort(const std::string& text, unsigned short& port) {
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return false;
  port = static_cast<unsigned short>(value);
  return true;
}

}  // namespace

std::string serve(const std::string& host, const std::string& port, const Router& router) {
  const std::string address = host + ":" + port;
  unsigned short portNumber = 0;
  if (!parsePort(port, portNumber)) return "listen tcp " + address + ": invalid port";
  beast::error_code error;
  auto ip = asio::ip::make_address(host, error);
  if (error) return "listen tcp " + address + ": " + error.message();

  asio::io_context context;
  tcp::acceptor acceptor{context};
  tcp::endpoint endpoint{ip, portNumber};
  acceptor.open(endpoint.protocol(), error);
  if (!error && platform::listenerReusesAddress) {
    acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  }
  if (!error) acceptor.bind(endpoint, error);
  if (error) return "listen tcp " + address + ": bind: " + error.message();
  acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) return "listen tcp " + address + ": listen: " + error.message();

  for (;;) {
    tcp::socket socket{context};
    acceptor.accept(socket, error);
    if (error) {
      // Running out of descriptors or a connection reset before accept passes; keep serving.
      if (error == asio::error::no_descriptors || error == asio::error::no_buffer_space ||
          error == asio::error::no_memory || error == asio::error::connection_aborted ||
          error == asio::error::try_again || error == asio::error::interrupted) {
        logLine("accept error: " + error.message() + "; retrying");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      return "accept tcp " + address + ": " + error.message();
    }
    std::thread(serveConnection, std::move(socket), std::cref(router), port).detach();
  }
}

}  // namespace service
