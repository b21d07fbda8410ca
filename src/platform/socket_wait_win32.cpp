#include "platform/socket_wait.h"

#include <winsock2.h>

namespace platform {

SocketReadiness waitUntilReadable(SocketHandle socket, std::chrono::milliseconds limit) {
  WSAPOLLFD watched{static_cast<SOCKET>(socket), POLLRDNORM, 0};
  const int timeout = limit.count() < 0 ? 0 : static_cast<int>(limit.count());
  const int ready = ::WSAPoll(&watched, 1, timeout);
  if (ready > 0) return SocketReadiness::readable;
  if (ready == 0) return SocketReadiness::timedOut;
  return SocketReadiness::failed;
}

SocketReadiness waitUntilWritable(SocketHandle socket, std::chrono::milliseconds limit) {
  WSAPOLLFD watched{static_cast<SOCKET>(socket), POLLWRNORM, 0};
  const int timeout = limit.count() < 0 ? 0 : static_cast<int>(limit.count());
  const int ready = ::WSAPoll(&watched, 1, timeout);
  if (ready > 0) return SocketReadiness::writable;
  if (ready == 0) return SocketReadiness::timedOut;
  return SocketReadiness::failed;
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
