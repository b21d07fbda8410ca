// Waiting on a connected socket without taking anything out of it. The server uses it for its
// time-outs (a caller that sends nothing is let go) and to notice, while a long request is being
// served, that the caller has closed its side and will never read the answer.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// A socket as the operating system knows it (a descriptor on POSIX, a SOCKET on Windows).
using SocketHandle = std::uintptr_t;

enum class SocketReadiness {
  readable,  // data, the peer's end of stream or an error is there to be read
  timedOut,
  failed,
};

// Waits at most `limit` until reading the socket would not block.
SocketReadiness waitUntilReadable(SocketHandle socket, std::chrono::milliseconds limit);

// True when the peer has closed its sending side or the connection is broken. Data that is
// waiting (a pipelined request) is left where it is and does not count as closed. Does not wait.
bool peerHasClosed(SocketHandle socket);

}  // namespace platform
