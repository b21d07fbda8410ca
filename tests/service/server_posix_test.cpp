#include "service/server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// The connection limits acting, on a real listener with limits of a second or two: the same loop
// the service runs with its defaults (held-connection callers in
// tests/e2e/test_connection_limits.py wait for those).
namespace service {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr size_t largeAnswerBytes = 64 << 20;  // more than any socket buffers hold

// One server for the whole test program, on a port the system chooses; it serves until the
// program ends.
std::uint16_t shortLimitsServer() {
  static const std::uint16_t port = [] {
    ConnectionLimits limits;
    limits.HeadTime = 2s;
    limits.BodyStall = 1s;
    limits.BodyTime = 2s;
    limits.WriteStall = 1s;
    limits.Idle = 2s;
    static std::mutex mutex;
    static std::condition_variable listening;
    static std::uint16_t chosen = 0;
    std::thread([limits] {
      static const Handler answer = [](const Request& request) {
        Response response;
        if (request.Path == "/large") response.Body.assign(largeAnswerBytes, 'x');
        return Outcome(std::move(response));
      };
      serve(
          "127.0.0.1", "0", answer,
          [&](std::uint16_t port) {
            std::lock_guard<std::mutex> lock(mutex);
            chosen = port;
            listening.notify_one();
          },
          limits);
    }).detach();
    std::unique_lock<std::mutex> lock(mutex);
    listening.wait(lock, [&] { return chosen != 0; });
    return chosen;
  }();
  return port;
}

int connectTo(std::uint16_t port, int receiveBuffer = 0) {
  const int connection = ::socket(AF_INET, SOCK_STREAM, 0);
  if (receiveBuffer > 0) {
    ::setsockopt(connection, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return connection;
}

void sendText(int connection, const std::string& text) {
  ::send(connection, text.data(), text.size(), MSG_NOSIGNAL);
}

// Everything the server sends until it closes, at most `limit` bytes.
size_t receiveUntilClosed(int connection, size_t limit) {
  timeval wait{20, 0};
  ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  size_t total = 0;
  char buffer[65536];
  while (total < limit) {
    const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
    if (count <= 0) break;
    total += static_cast<size_t>(count);
  }
  return total;
}

TEST(ServerTest, TheSystemsChoiceOfPortIsReported) { EXPECT_NE(shortLimitsServer(), 0); }

TEST(ServerTest, ABodyDrippedWithinThePieceLimitIsStillCutAtTheBodyLimit) {
  const int connection = connectTo(shortLimitsServer());
  sendText(connection, "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n");
  const Clock::time_point started = Clock::now();
  bool closed = false;
  // A byte every 0.4 s: each piece well within its limit, the whole far past its own.
  for (int sent = 0; sent < 20 && !closed; ++sent) {
    std::this_thread::sleep_for(400ms);
    sendText(connection, "x");
    char byte;
    const ssize_t peeked = ::recv(connection, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    closed = peeked == 0 || (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }
  const auto took = Clock::now() - started;
  EXPECT_TRUE(closed);
  EXPECT_GE(took, 1800ms);
  EXPECT_LT(took, 5s);
  ::close(connection);
}

TEST(ServerTest, ACallerThatNeverReadsItsAnswerIsLetGo) {
  const int connection = connectTo(shortLimitsServer(), 4096);
  sendText(connection, "GET /large HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  std::this_thread::sleep_for(4s);  // the server's writes stall: the caller reads nothing
  // Had the server kept waiting, reading now would bring the whole answer; it has given up, so
  // only what the socket buffers held arrives, and then the end.
  EXPECT_LT(receiveUntilClosed(connection, largeAnswerBytes + 4096), largeAnswerBytes);
  ::close(connection);
}

TEST(ServerTest, AReaderGetsAWholeLargeAnswer) {
  const int connection = connectTo(shortLimitsServer());
  sendText(connection, "GET /large HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  EXPECT_GT(receiveUntilClosed(connection, largeAnswerBytes + 4096), largeAnswerBytes);
  ::close(connection);
}

}  // namespace
}  // namespace service
