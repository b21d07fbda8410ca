/*
 * Turns each failed accept into a wait and a decision whether to log it.
 */
#include "service/accept_backoff.h"

#include <algorithm>

namespace service {

AcceptBackoff::Step AcceptBackoff::failed(Clock::time_point now) {
  Step step;
  step.Wait = wait_;
  // The waits run 10, 20, 40 and so on to 640 ms, then stay at 1 s.
  wait_ = std::min(wait_ * 2, longestWait);
  if (!lastLogged_ || now - *lastLogged_ >= logInterval) {
    step.Log = true;
    step.Unlogged = unlogged_;
    lastLogged_ = now;
    unlogged_ = 0;
  } else {
    ++unlogged_;
  }
  return step;
}

}  // namespace service
