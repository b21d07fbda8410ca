#include "platform/sockets.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace platform {

const bool listenerReusesAddress = true;

namespace {

SocketReadiness waitFor(SocketHandle socket, short events, SocketReadiness ready,
                        std::chrono::milliseconds limit) {
  pollfd watched{static_cast<int>(socket), events, 0};
  const int timeout = limit.count() < 0 ? 0 : static_cast<int>(limit.count());
  for (;;) {
    const int count = ::poll(&watched, 1, timeout);
    if (count > 0) return ready;
    if (count == 0) return SocketReadiness::timedOut;
    if (errno != EINTR) return SocketReadiness::failed;
  }
}

}  // namespace

SocketReadiness waitUntilReadable(SocketHandle socket, std::chrono::milliseconds limit) {
  return waitFor(socket, POLLIN, SocketReadiness::readable, limit);
}

SocketReadiness waitUntilWritable(SocketHandle socket, std::chrono::milliseconds limit) {
  return waitFor(socket, POLLOUT, SocketReadiness::writable, limit);
}

bool peerHasClosed(SocketHandle socket) {
  pollfd watched{static_cast<int>(socket), POLLIN | POLLRDHUP, 0};
  if (::poll(&watched, 1, 0) <= 0) return false;
  // POLLRDHUP: the peer's end of stream has arrived, even behind bytes not yet read (a stray
  // line end or a pipelined request sent before the caller left).
  if (watched.revents & (POLLERR | POLLHUP | POLLNVAL | POLLRDHUP)) return true;
  char byte;
  const ssize_t peeked = ::recv(static_cast<int>(socket), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (peeked == 0) return true;
  return peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
}

}  // namespace platform
