/*
 * Checks that a limited number of scans run at once, that waiting ones go in order of arrival, and
 * that one whose caller has gone gives up its place. The value from waitForTurn holds a turn until
 * it is reset or destroyed, and is empty if the wait was abandoned. Sleeps set the order in which
 * threads arrive.
 */
#include "service/scan_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace service {
namespace {

using namespace std::chrono_literals;

TEST(ScanQueueTest, RunsUpToTheLimitAtOnce) {
  ScanQueue queue(2, 1ms);
  auto first = queue.waitForTurn({});
  auto second = queue.waitForTurn({});
  ASSERT_TRUE(first && second);

  std::atomic<bool> thirdRan{false};
  std::thread third([&] {
    auto turn = queue.waitForTurn({});
    thirdRan = turn.has_value();
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(thirdRan);  // waits while two run
  // Giving up one turn lets the third in; without this the join below would never return.
  first.reset();
  third.join();
  EXPECT_TRUE(thirdRan);
}

TEST(ScanQueueTest, TakesWaitingScansInOrderOfArrival) {
  ScanQueue queue(1, 1ms);
  auto running = queue.waitForTurn({});
  std::mutex orderMutex;
  std::vector<int> order;
  std::vector<std::thread> waiting;
  for (int i = 0; i < 4; ++i) {
    waiting.emplace_back([&, i] {
      // The turn is declared before the lock and so outlives it: each thread records its number
      // while still holding the only turn, which makes the list match the order of turns.
      auto turn = queue.waitForTurn({});
      std::lock_guard lock(orderMutex);
      order.push_back(i);
    });
    std::this_thread::sleep_for(20ms);  // arrivals in the order 0, 1, 2, 3
  }
  running.reset();
  for (std::thread& thread : waiting) thread.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(ScanQueueTest, AWaitingScanWhoseCallerHasGoneLeavesTheQueue) {
  ScanQueue queue(1, 1ms);
  auto running = queue.waitForTurn({});
  std::atomic<bool> gone{false};
  // Starts as true so that the later check for false proves the thread stored its result.
  std::atomic<bool> leaverRan{true};
  std::thread leaver(
      [&] { leaverRan = queue.waitForTurn([&] { return gone.load(); }).has_value(); });
  std::atomic<bool> nextRan{false};
  std::thread next([&] {
    std::this_thread::sleep_for(20ms);  // arrives behind the one that leaves
    nextRan = queue.waitForTurn({}).has_value();
  });
  std::this_thread::sleep_for(50ms);
  gone = true;
  leaver.join();
  EXPECT_FALSE(leaverRan);
  // Held until the leaver has joined, so the leaver can only have returned because its caller was
  // gone.
  running.reset();
  next.join();
  EXPECT_TRUE(nextRan);  // not stuck behind the caller that left
}

}  // namespace
}  // namespace service
