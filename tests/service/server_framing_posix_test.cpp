#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "service/server.h"

// The server's framing, whatever pieces a request arrives in: each request (and each pipelined
// pair) is sent split at every byte offset, with a pause at the split so that the server reads
// the two parts apart, and what comes back must be byte for byte what the whole request gets.
// The handler echoes everything the parser took from the request, so a head or body read wrong
// shows in the answer.
namespace service {
namespace {

using namespace std::chrono_literals;

std::uint16_t echoServer() {
  static const std::uint16_t port = [] {
    static std::mutex mutex;
    static std::condition_variable listening;
    static std::uint16_t chosen = 0;
    std::thread([] {
      static const Handler answer = [](const Request& request) {
        Response response;
        response.setHeader("Content-Type", "text/plain");
        response.Body = request.Method + " " + request.Path + " ?" + request.Query + "\n";
        for (const auto& [name, value] : request.Headers) {
          response.Body += name + ": [" + value + "]\n";
        }
        return Outcome(std::move(response));
      };
      serve("127.0.0.1", "0", answer, [&](std::uint16_t port) {
        std::lock_guard<std::mutex> lock(mutex);
        chosen = port;
        listening.notify_one();
      });
    }).detach();
    std::unique_lock<std::mutex> lock(mutex);
    listening.wait(lock, [&] { return chosen != 0; });
    return chosen;
  }();
  return port;
}

// Sends the bytes in pieces cut at `cuts`, waiting a little after each, and returns everything
// the server sends back until it closes (each exchange ends with a request that closes).
std::string exchange(const std::string& bytes, const std::vector<size_t>& cuts) {
  const int connection = ::socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  timeval wait{10, 0};
  ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(echoServer());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  size_t sent = 0;
  for (size_t cut : cuts) {
    EXPECT_EQ(::send(connection, bytes.data() + sent, cut - sent, MSG_NOSIGNAL),
              static_cast<ssize_t>(cut - sent));
    sent = cut;
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL),
            static_cast<ssize_t>(bytes.size() - sent));
  std::string received;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
    if (count <= 0) break;
    received.append(buffer, static_cast<size_t>(count));
  }
  ::close(connection);
  return received;
}

const std::string host = "Host: 127.0.0.1\r\n";
const std::string closing = "Connection: close\r\n";
// Each request ends its exchange; the pairs below put a keep-alive one in front.
const std::vector<std::string> requests = {
    "GET /api/scan?path=%2Fa%20b&x=1 HTTP/1.1\r\n" + host + "X-Two:  spaced  value \r\n" + closing +
        "\r\n",
    "HEAD /api/health HTTP/1.1\r\n" + host + closing + "\r\n",
    "POST /echo HTTP/1.1\r\n" + host + "Content-Length: 11\r\n" + closing + "\r\nhello world",
    "POST /echo HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n" + closing +
        "\r\n5\r\nhello\r\n6;x=y\r\n world\r\n0\r\nTrailer: t\r\n\r\n",
    "GET / HTTP/1.0\r\n\r\n",
};

TEST(ServerFramingTest, ARequestSplitAnywhereGetsTheAnswerOfTheWholeRequest) {
  for (const std::string& request : requests) {
    const std::string whole = exchange(request, {});
    ASSERT_TRUE(whole.starts_with("HTTP/1.1 200 OK\r\n")) << whole;
    for (size_t cut = 1; cut < request.size(); ++cut) {
      ASSERT_EQ(exchange(request, {cut}), whole) << "split at " << cut << " of:\n" << request;
    }
  }
}

TEST(ServerFramingTest, PipelinedPairsSplitAnywhereGetBothAnswers) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"GET /first HTTP/1.1\r\n" + host + "\r\n", requests[0]},
      {"POST /body HTTP/1.1\r\n" + host + "Content-Length: 3\r\n\r\nabc", requests[1]},
      {"POST /chunks HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n1\r\nz\r\n0\r\n\r\n",
       requests[2]},
  };
  for (const auto& [first, second] : pairs) {
    const std::string both = first + second;
    const std::string alone = exchange(both, {});
    // Two answers, the second the one that request gets by itself.
    ASSERT_TRUE(alone.ends_with(exchange(second, {}))) << alone;
    ASSERT_GT(alone.size(), exchange(second, {}).size());
    for (size_t cut = 1; cut < both.size(); ++cut) {
      ASSERT_EQ(exchange(both, {cut}), alone) << "split at " << cut << " of:\n" << both;
    }
  }
}

}  // namespace
}  // namespace service
