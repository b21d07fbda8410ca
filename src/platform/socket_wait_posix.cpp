#include "platform/socket_wait.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace platform {

SocketReadiness waitUntilReadable(SocketHandle socket, std::chrono::milliseconds limit) {
  pollfd watched{static_cast<int>(socket), POLLIN, 0};
  const int timeout = limit.count() < 0 ? 0 : static_cast<int>(limit.count());
  for (;;) {
    const int ready = ::poll(&watched, 1, timeout);
    if (ready > 0) return SocketReadiness::readable;
    if (ready == 0) return SocketReadiness::timedOut;
    if (errno != EINTR) return SocketReadiness::failed;
  }
}

bool peerHasClosed(SocketHandle socket) {
  pollfd watched{static_cast<int>(socket), POLLIN | POLLRDHUP, 0};
  if (::poll(&watched, 1, 0) <= 0) return false;
  if (watched.revents & (POLLERR | POLLHUP | POLLNVAL)) return true;
  char byte;
  const ssize_t peeked = ::recv(static_cast<int>(socket), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (peeked == 0) return true;
  return peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
}

}  // namespace platform
