// How many scans run at once. A scan keeps a processor core and the disk busy, so running more of
// them side by side than there are cores only makes every one slower, and a page that keeps
// asking again could pile them up without end. Scans beyond the limit wait in order of arrival;
// a waiting scan whose caller has gone leaves the queue. Only scans pass through here: health,
// pre-flight, not-found and update requests never wait behind them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace service {

class ScanQueue {
 public:
  // The right to run one scan, held until it goes out of scope.
  class [[nodiscard]] Turn {
   public:
    Turn(Turn&& other) noexcept : queue_(other.queue_) { other.queue_ = nullptr; }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    Turn& operator=(Turn&&) = delete;
    ~Turn();

   private:
    friend class ScanQueue;
    explicit Turn(ScanQueue* queue) : queue_(queue) {}
    ScanQueue* queue_;
  };

  // `pollInterval`: how often a waiting scan asks whether its caller is still there.
  explicit ScanQueue(unsigned runningLimit,
                     std::chrono::milliseconds pollInterval = std::chrono::milliseconds(100));

  // Waits for this scan's turn: nothing when `callerGone` answered true first.
  std::optional<Turn> waitForTurn(const std::function<bool()>& callerGone);

  unsigned runningLimit() const { return runningLimit_; }

 private:
  void finish();

  const unsigned runningLimit_;
  const std::chrono::milliseconds pollInterval_;
  std::mutex mutex_;
  std::condition_variable changed_;
  unsigned running_ = 0;
  std::uint64_t nextTicket_ = 0;
  std::deque<std::uint64_t> waiting_;  // tickets in order of arrival
};

}  // namespace service
