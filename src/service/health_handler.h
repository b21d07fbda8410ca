#pragma once

#include "service/http_exchange.h"

namespace service {

// Answers 200 with the health object (arch, cwd, name, ok, os, runtime, version) whatever the
// method; "cwd" is empty when the working folder cannot be read. The hub page calls it to
// detect that the service runs.
Response healthHandler(const Request& request);

}  // namespace service
