// Whole requests on any bytes: the bytes of one connection go through the server's request
// parser (request_head.h, driven over memory as serveConnection drives it over a socket: the
// head, then the body, request after request while the caller keeps the connection alive) and
// every request that the server would serve goes through answerRequest with the service's
// router, endpoints and caller policy as main makes them. The scan endpoint scans a small fixed
// folder; the update endpoint trusts only an origin where nothing listens, so it reaches no
// server.
//
// The first byte chooses the setup: bit 0 lists allowed origins (else "*"), bits 1-3 how many
// bytes each read of the connection takes (1 to all), so that the parser meets every split.
//
// Properties, for every answer of answerRequest:
// - there is one, with a status from 200 to 599, a JSON body (a strict parse) and its JSON
//   content type; the router's 301 carries HTML naming the place instead, and the pre-flight's
//   204 (the one answer to OPTIONS that passes the checks) no body at all;
// - its header names are tokens and its values hold no control characters, and the answer as
//   the server frames it parses back to the same status, headers and body;
// - an endpoint runs only for GET or HEAD (never for a pre-flight), with a Host (or an
//   absolute-form target's authority) that names this machine and this port, an Origin that the
//   policy allows, and, for the update endpoint, no browser mark of a non-script request;
// - a Host or Origin that is refused gets 403.
// The rules are restated here independently of caller_policy.cpp.
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "json_reader.h"
#include "service/caller_policy.h"
#include "service/expand_path.h"
#include "service/health_handler.h"
#include "service/not_found_handler.h"
#include "service/request_answer.h"
#include "service/request_head.h"
#include "service/request_target.h"
#include "service/router.h"
#include "service/scan_handler.h"
#include "service/update_handler.h"
#include "text/white_space.h"
#include "update/update_settings.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;

constexpr std::uint16_t listeningPort = 8766;
constexpr std::string_view listedOrigins = "https://hub.example,http://127.0.0.1:3000";

// The bytes a caller sent, read as a socket gives them: at most `step` bytes a read, then the
// end of the stream.
class BytesStream {
 public:
  BytesStream(std::string_view bytes, size_t step) : bytes_(bytes), step_(step) {}

  template <class Buffers>
  size_t read_some(const Buffers& buffers, beast::error_code& error) {
    if (bytes_.empty()) {
      error = asio::error::eof;
      return 0;
    }
    error = {};
    const size_t taken =
        asio::buffer_copy(buffers, asio::buffer(bytes_.data(), std::min(step_, bytes_.size())));
    bytes_.remove_prefix(taken);
    return taken;
  }
  template <class Buffers>
  size_t read_some(const Buffers& buffers) {
    beast::error_code error;
    const size_t taken = read_some(buffers, error);
    if (error) throw beast::system_error(error);
    return taken;
  }

 private:
  std::string_view bytes_;
  size_t step_;
};

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

const std::string* firstHeader(const service::Request& request, std::string_view name) {
  for (const auto& [headerName, value] : request.Headers) {
    if (lowered(headerName) == lowered(name)) return &value;
  }
  return nullptr;
}

// This machine at this port: a loopback name, any letter case, then ":" and the port's digits
// (leading zeros allowed). The port is not 80, so it must be named.
bool namesThisService(std::string_view host) {
  const size_t colon = host.rfind(':');
  if (colon == std::string_view::npos) return false;
  const std::string name = lowered(host.substr(0, colon));
  if (name != "127.0.0.1" && name != "localhost" && name != "[::1]") return false;
  std::string_view digits = host.substr(colon + 1);
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits == std::to_string(listeningPort);
}

bool hostAllowed(const service::Request& request) {
  if (request.TargetAuthority) return namesThisService(*request.TargetAuthority);
  const std::string* host = firstHeader(request, "Host");
  return host == nullptr || namesThisService(*host);
}

bool originAllowed(const service::Request& request, bool listed) {
  const std::string* origin = firstHeader(request, "Origin");
  if (!listed || origin == nullptr) return true;
  return *origin == "https://hub.example" || *origin == "http://127.0.0.1:3000";
}

bool isToken(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
}

bool isFieldValue(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7F;
  });
}

// The answer framed as the server frames it (writeResponse: no Content-Length for a status
// without a body), then read back by a parser.
void checkFraming(const service::Response& answer, bool headOnly) {
  http::response<http::string_body> message{static_cast<http::status>(answer.Status), 11};
  for (const auto& [name, value] : answer.Headers) message.set(name, value);
  const bool bodiless = answer.Status == 204;
  if (!bodiless) {
    message.set(http::field::content_length, std::to_string(answer.Body.size()));
    if (!headOnly) message.body() = answer.Body;
  }
  std::string wire;
  {
    http::response_serializer<http::string_body> serializer{message};
    beast::error_code error;
    do {
      serializer.next(error, [&](beast::error_code&, const auto& buffers) {
        for (const auto buffer : beast::buffers_range_ref(buffers)) {
          wire.append(static_cast<const char*>(buffer.data()), buffer.size());
        }
        serializer.consume(beast::buffer_bytes(buffers));
      });
      FUZZ_CHECK(!error);
    } while (!serializer.is_done());
  }
  http::response_parser<http::string_body> parser;
  parser.skip(headOnly);
  beast::error_code error;
  const size_t used = parser.put(asio::buffer(wire), error);
  if (!error && !parser.is_done())
    parser.put(asio::buffer(wire.data() + used, wire.size() - used), error);
  FUZZ_CHECK(!error && parser.is_done());
  const auto& parsed = parser.get();
  FUZZ_CHECK(parsed.result_int() == static_cast<unsigned>(answer.Status));
  FUZZ_CHECK(headOnly ? parsed.body().empty() : parsed.body() == answer.Body);
  for (const auto& [name, value] : answer.Headers) {
    FUZZ_CHECK(parsed.count(name) == 1 && parsed[name] == value);
  }
}

fs::path scanFolder;
std::unique_ptr<service::ScanHandler> scanHandler;
std::unique_ptr<service::UpdateHandler> updateHandler;
service::Router router;
std::string endpointRan;  // the route the last request reached, empty when none

void removeScanFolder() {
  std::error_code ignored;
  fs::remove_all(scanFolder, ignored);
}

// The scan stays inside the fixed folder: a request for another existing folder (the root, say)
// is asked for the fixed folder instead, so that no run walks the machine's disks. A path that
// does not exist, or cannot be expanded, is left as it is.
service::Request keptInScanFolder(service::Request request) {
  const std::string value(
      text::trimUnicodeWhiteSpace(service::firstQueryValue(request.Query, "path")));
  const auto expanded = service::expandPath(value);
  std::error_code error;
  if (!value.empty() && expanded && fs::is_directory(*expanded, error)) {
    const std::string folder = scanFolder.string();
    if (expanded->compare(0, folder.size(), folder) != 0) request.Query = "path=" + folder;
  }
  return request;
}

void checkAnswer(const service::Request& request, const service::Outcome& outcome, bool listed) {
  const bool endpoint = !endpointRan.empty();
  if (endpoint) {
    FUZZ_CHECK(request.Method == "GET" || request.Method == "HEAD");
    FUZZ_CHECK(hostAllowed(request));
    FUZZ_CHECK(originAllowed(request, listed));
    if (endpointRan == "/api/update") {
      const std::string* mode = firstHeader(request, "Sec-Fetch-Mode");
      FUZZ_CHECK(mode == nullptr || *mode == "cors");
    }
  }
  FUZZ_CHECK(outcome.answer().has_value());
  FUZZ_CHECK(!outcome.endsProcess());
  const service::Response& answer = *outcome.answer();
  if (!hostAllowed(request) || !originAllowed(request, listed)) FUZZ_CHECK(answer.Status == 403);
  FUZZ_CHECK(answer.Status >= 200 && answer.Status <= 599);
  for (const auto& [name, value] : answer.Headers) {
    FUZZ_CHECK(isToken(name));
    FUZZ_CHECK(isFieldValue(value));
  }
  const std::string* type = answer.header("Content-Type");
  if (answer.Status == 204) {
    FUZZ_CHECK(request.Method == "OPTIONS" && !endpoint);  // the pre-flight's answer
    FUZZ_CHECK(answer.Body.empty() && type == nullptr);
  } else if (answer.Status == 301) {
    FUZZ_CHECK(!endpoint && answer.header("Location") != nullptr);
    FUZZ_CHECK(type != nullptr && *type == "text/html; charset=utf-8");
  } else {
    FUZZ_CHECK(type != nullptr && *type == "application/json; charset=utf-8");
    FUZZ_CHECK(fuzzing::JsonReader(answer.Body).document().has_value());
  }
  checkFraming(answer, request.Method == "HEAD");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scanFolder = fs::temp_directory_path() / ("request-fuzz-" + std::to_string(getpid()));
  fs::create_directories(scanFolder / "卷一");
  std::ofstream(scanFolder / "重生之豪门千金.txt")
      << "第一章 重生\n我重生了。她说：“离婚吧！”前夫看不起我，系统提示我要完成剧情！\n";
  std::ofstream(scanFolder / "卷一" / "empty.txt");
  std::atexit(removeScanFolder);
  setenv("HOME", scanFolder.c_str(), 1);  // "~" names the fixed folder

  scanHandler = std::make_unique<service::ScanHandler>();
  // Port 1 of this machine: nothing listens there, and no other origin is trusted.
  updateHandler = std::make_unique<service::UpdateHandler>(
      update::settingsFrom("http://127.0.0.1:1", "http://127.0.0.1:1", ""),
      std::vector<std::string>{"8766"});
  auto reached = [](std::string route, service::Handler handler) {
    return [route = std::move(route), handler = std::move(handler)](const service::Request& r) {
      endpointRan = route;
      return handler(route == "/api/scan" ? keptInScanFolder(r) : r);
    };
  };
  router.handle("/api/health", reached("/api/health", service::healthHandler));
  router.handle("/api/scan", reached("/api/scan", std::ref(*scanHandler)));
  router.handle("/api/update", reached("/api/update", std::ref(*updateHandler)),
                service::RouteAccess::scriptRequestsOnly);
  router.handle("/", reached("/", service::notFoundHandler));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool listed = (data[0] & 1) != 0;
  static constexpr size_t steps[] = {1, 2, 3, 7, 16, 64, 4096, SIZE_MAX};
  const service::CallerPolicy policy(listeningPort,
                                     service::originPolicyFrom(listed ? listedOrigins : "*"));
  BytesStream stream(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1),
                     steps[(data[0] >> 1) & 7]);
  beast::flat_buffer buffer;
  for (;;) {
    service::RequestParser parser;
    service::limitRequest(parser);
    beast::error_code error;
    http::read_header(stream, buffer, parser, error);
    if (!error && service::malformedHead(parser)) break;  // answered 400, connection closed
    if (!error && !parser.is_done()) http::read(stream, buffer, parser, error);
    if (error) break;  // the end of the stream, or answered 400, 413 or 431 and closed
    const service::Request request = service::toRequest(parser.get());
    endpointRan.clear();
    const service::Outcome outcome = service::answerRequest(request, router, policy);
    checkAnswer(request, outcome, listed);
    if (!parser.keep_alive()) break;
  }
  return 0;
}
