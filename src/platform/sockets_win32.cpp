#include "platform/sockets.h"

#include <winsock2.h>

namespace platform {

const bool listenerReusesAddress = false;

namespace {

SocketReadiness waitFor(SocketHandle socket, SHORT events, SocketReadiness ready,
                        std::chrono::milliseconds limit) {
  WSAPOLLFD watched{static_cast<SOCKET>(socket), events, 0};
  const int timeout = limit.count() < 0 ? 0 : static_cast<int>(limit.count());
  const int count = ::WSAPoll(&watched, 1, timeout);
  if (count > 0) return ready;
  if (count == 0) return SocketReadiness::timedOut;
  return SocketReadiness::failed;
}

}  // namespace

SocketReadiness waitUntilReadable(SocketHandle socket, std::chrono::milliseconds limit) {
  return waitFor(socket, POLLRDNORM, SocketReadiness::readable, limit);
}

SocketReadiness waitUntilWritable(SocketHandle socket, std::chrono::milliseconds limit) {
  return waitFor(socket, POLLWRNORM, SocketReadiness::writable, limit);
}

bool peerHasClosed(SocketHandle socket) {
  WSAPOLLFD watched{static_cast<SOCKET>(socket), POLLRDNORM, 0};
  if (::WSAPoll(&watched, 1, 0) <= 0) return false;
  if (watched.revents & (POLLERR | POLLHUP | POLLNVAL)) return true;
  // Readable: either a byte is waiting or the peer's end of stream is. A peek tells them apart
  // without blocking, since reading would not block.
  char byte;
  const int peeked = ::recv(static_cast<SOCKET>(socket), &byte, 1, MSG_PEEK);
  if (peeked == 0) return true;
  return peeked == SOCKET_ERROR && ::WSAGetLastError() != WSAEWOULDBLOCK;
}

}  // namespace platform
