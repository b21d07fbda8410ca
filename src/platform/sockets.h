// The service's sockets as each system has them: how the listening socket is opened, and waiting
// on a connected socket without taking anything out of it or putting anything in. The server waits
// for its time-outs (a caller that sends nothing is let go) and to notice, while a long request is
// being served, that the caller has closed its side and will never read the answer.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// Whether the listener sets SO_REUSEADDR before binding. POSIX: yes. There it only lets a new
// listener bind a port whose old connections still linger in TIME_WAIT (never two listeners on
// one port), which is what a service restarted by the self-update a few seconds after the old one
// ended needs. Windows: no. There the option would let another program take over a port in use,
// and a port in TIME_WAIT can be bound without it.
extern const bool listenerReusesAddress;

// A socket as the operating system knows it (a descriptor on POSIX, a SOCKET on Windows).
using SocketHandle = std::uintptr_t;

enum class SocketReadiness {
  readable,  // data, the peer's end of stream or an error is there to be read
  writable,  // room to send, or an error is there to be reported by sending
  timedOut,
  failed,
};

// Waits at most `limit` until reading the socket would not block.
SocketReadiness waitUntilReadable(SocketHandle socket, std::chrono::milliseconds limit);

// Waits at most `limit` until sending on the socket would not block.
SocketReadiness waitUntilWritable(SocketHandle socket, std::chrono::milliseconds limit);

// True when the peer has closed its sending side or the connection is broken, also when data it
// sent before closing is still unread. Data that is waiting (a pipelined request) is left where it
// is and does not count as closed by itself. Does not wait.
bool peerHasClosed(SocketHandle socket);

}  // namespace platform
