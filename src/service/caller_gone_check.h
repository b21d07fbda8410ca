// Whether the caller of a request has gone, asked of its connection at most once per
// callerGoneAskInterval. A scan asks between files, and polling a socket is not cheap everywhere:
// under Wine it is several round trips to the Wine server, more with the scan's reader threads at
// work, and asked before every file it would slow a scan of many small files. Between two polls
// the last answer stands, so a caller that has gone is noticed at most one interval late; once
// gone, it stays gone.
#pragma once

#include <chrono>
#include <functional>

namespace service {

inline constexpr std::chrono::milliseconds callerGoneAskInterval{10};

using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

// `askConnection` polls the connection; `now` tells the time (replaced by the tests).
std::function<bool()> callerGoneCheck(std::function<bool()> askConnection,
                                      SteadyNow now = std::chrono::steady_clock::now);

}  // namespace service
