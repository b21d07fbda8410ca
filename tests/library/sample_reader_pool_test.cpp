#include "library/sample_reader_pool.h"

#include <gtest/gtest.h>

namespace library {
namespace {

TEST(SampleReaderPoolTest, KeepsGivenReadersUpToItsLimitAndHandsThemOutAgain) {
  SampleReaderPool pool(1);
  std::unique_ptr<SampleReader> first = pool.take();
  std::unique_ptr<SampleReader> second = pool.take();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first, second);
  SampleReader* const kept = first.get();
  pool.giveBack(std::move(first));
  pool.giveBack(std::move(second));  // one too many: let go
  EXPECT_EQ(pool.take().get(), kept);
  EXPECT_NE(pool.take(), nullptr);  // none waits: a new one
}

}  // namespace
}  // namespace library
