/*
 * Settles the POSIX answer: the listener sets SO_REUSEADDR before it binds.
 */
#include "platform/listen_socket.h"

namespace platform {

const bool listenerReusesAddress = true;

}  // namespace platform
