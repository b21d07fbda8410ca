#include "service/caller_gone_check.h"

#include <gtest/gtest.h>

namespace service {
namespace {

using namespace std::chrono_literals;

// The connection is polled on the first question, then again only once the interval has passed;
// in between the last answer stands, and a caller once gone stays gone without another poll.
TEST(CallerGoneCheckTest, PollsTheConnectionAtMostOncePerInterval) {
  std::chrono::steady_clock::time_point time{};
  int polls = 0;
  bool connectionClosed = false;
  const std::function<bool()> gone = callerGoneCheck(
      [&] {
        ++polls;
        return connectionClosed;
      },
      [&] { return time; });

  EXPECT_FALSE(gone());
  EXPECT_EQ(polls, 1);
  connectionClosed = true;
  time += callerGoneAskInterval - 1ms;
  EXPECT_FALSE(gone()) << "within the interval the last answer stands";
  EXPECT_EQ(polls, 1);
  time += 1ms;
  EXPECT_TRUE(gone());
  EXPECT_EQ(polls, 2);
  connectionClosed = false;
  time += 1h;
  const std::function<bool()> copy = gone;  // copies share what was learnt
  EXPECT_TRUE(copy());
  EXPECT_EQ(polls, 2);
}

}  // namespace
}  // namespace service
