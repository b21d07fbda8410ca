#include "service/scan_queue.h"

#include <algorithm>

namespace service {

ScanQueue::Turn::~Turn() {
  // A moved-from Turn has a null queue_, so each place is given back once.
  if (queue_ != nullptr) queue_->finish();
}

// A limit of 0 becomes 1; otherwise no ticket could ever start.
ScanQueue::ScanQueue(unsigned runningLimit, std::chrono::milliseconds pollInterval)
    : runningLimit_(std::max(1u, runningLimit)), pollInterval_(pollInterval) {}

std::optional<ScanQueue::Turn> ScanQueue::waitForTurn(const std::function<bool()>& callerGone) {
  std::unique_lock lock(mutex_);
  const std::uint64_t ticket = nextTicket_++;
  waiting_.push_back(ticket);
  for (;;) {
    if (waiting_.front() == ticket && running_ < runningLimit_) {
      waiting_.pop_front();
      ++running_;
      changed_.notify_all();  // the next in line may fit too
      return Turn(this);
    }
    changed_.wait_for(lock, pollInterval_);
    // Runs with mutex_ held, so callerGone must not call back into this queue.
    if (callerGone && callerGone()) {
      waiting_.erase(std::find(waiting_.begin(), waiting_.end(), ticket));
      changed_.notify_all();  // the one behind may now be first
      return std::nullopt;
    }
  }
}

void ScanQueue::finish() {
  std::lock_guard lock(mutex_);
  --running_;
  changed_.notify_all();
}

}  // namespace service
