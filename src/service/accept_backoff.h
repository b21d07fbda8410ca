// What the accept loop does when it cannot take a connection (the process is out of descriptors
// or memory, or no thread can be started for it): it waits before trying again, twice as long
// each time up to a second, so that a full table is not retried in a tight loop; and it says so
// on standard error at most once a minute, so that the log does not fill up.
#pragma once

#include <chrono>
#include <optional>

namespace service {

class AcceptBackoff {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration firstWait = std::chrono::milliseconds(10);
  static constexpr Clock::duration longestWait = std::chrono::seconds(1);
  static constexpr Clock::duration logInterval = std::chrono::minutes(1);

  struct Step {
    Clock::duration Wait;        // how long to wait before the next accept
    bool Log = false;            // whether to write a line about this failure
    unsigned long Unlogged = 0;  // failures since the last line that were not written
  };

  Step failed(Clock::time_point now);
  void succeeded() { wait_ = firstWait; }

 private:
  Clock::duration wait_ = firstWait;
  std::optional<Clock::time_point> lastLogged_;
  unsigned long unlogged_ = 0;
};

}  // namespace service
