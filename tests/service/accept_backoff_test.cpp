/*
 * Feeds AcceptBackoff made-up time points, so its waits and its log decisions are checked without
 * sleeping.
 */
#include "service/accept_backoff.h"

#include <gtest/gtest.h>

namespace service {
namespace {

using namespace std::chrono_literals;

TEST(AcceptBackoffTest, WaitsLongerEachTimeUpToASecondAndStartsOverAfterASuccess) {
  AcceptBackoff backoff;
  const auto start = AcceptBackoff::Clock::time_point{};
  std::vector<AcceptBackoff::Clock::duration> waits;
  // Every failure has the same instant, so the wait grows with the failures in a row, not with
  // time: 10 ms doubles to 640 ms at the seventh, and the eighth stops at 1 s.
  for (int i = 0; i < 9; ++i) waits.push_back(backoff.failed(start).Wait);
  EXPECT_EQ(waits.front(), 10ms);
  EXPECT_EQ(waits[1], 20ms);
  EXPECT_EQ(waits[6], 640ms);
  EXPECT_EQ(waits[7], 1s);
  EXPECT_EQ(waits[8], 1s);
  backoff.succeeded();
  EXPECT_EQ(backoff.failed(start).Wait, 10ms);
}

TEST(AcceptBackoffTest, LogsAtMostOnceAMinuteAndCountsWhatItDidNotLog) {
  AcceptBackoff backoff;
  const auto start = AcceptBackoff::Clock::time_point{} + 1h;
  EXPECT_TRUE(backoff.failed(start).Log);
  for (int second = 1; second < 60; ++second) {
    EXPECT_FALSE(backoff.failed(start + std::chrono::seconds(second)).Log);
  }
  const AcceptBackoff::Step minuteLater = backoff.failed(start + 60s);
  EXPECT_TRUE(minuteLater.Log);
  // The 59 silent failures of seconds 1 to 59; the logged one is not counted.
  EXPECT_EQ(minuteLater.Unlogged, 59u);
}

}  // namespace
}  // namespace service
