// The HTTP/1.1 server: plain TCP on one address, a thread per connection, keep-alive, no time-outs
// and no limit on connections. Request headers up to 1 MiB are accepted (a long folder path in a
// query must fit); larger ones are answered 431. A malformed request is answered 400 and its
// connection closed. A handler that throws ends only its own connection, with one line on standard
// error; the service goes on.
#pragma once

#include <string>

#include "service/router.h"

namespace service {

inline constexpr size_t requestHeaderLimit = 1 << 20;

// Opens the listener on host:port and serves until it fails. Returns the failure's text
// (for example "listen tcp 127.0.0.1:8766: bind: Address already in use").
std::string serve(const std::string& host, const std::string& port, const Router& router);

}  // namespace service
