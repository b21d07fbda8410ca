// How the service's listening socket is opened on each platform.
#pragma once

namespace platform {

// Whether the listener sets SO_REUSEADDR before binding. POSIX: yes. There it only lets a new
// listener bind a port whose old connections still linger in TIME_WAIT (never two listeners on
// one port), which is what a service restarted by the self-update a few seconds after the old one
// ended needs. Windows: no. There the option would let another program take over a port in use,
// and a port in TIME_WAIT can be bound without it.
extern const bool listenerReusesAddress;

}  // namespace platform
