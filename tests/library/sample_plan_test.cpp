#include "library/sample_plan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace library {
namespace {

TEST(SamplePlanTest, PiecesForSizes) {
  struct Case {
    std::int64_t Size;
    std::size_t Count;
    SamplePiece Pieces[3];
  };
  const Case cases[] = {
      {0, 1, {{0, 700000, 0}}},
      {700000, 1, {{0, 700000, 0}}},
      // Just over the limit the middle piece (at 230000) starts inside the head piece.
      {700001, 3, {{0, 320000, 0}, {230000, 220000, 320000}, {540001, 160000, 540000}}},
      // From here on the middle piece starts where the head piece ends.
      {880000, 3, {{0, 320000, 0}, {320000, 220000, 320000}, {720000, 160000, 540000}}},
      {5000001, 3, {{0, 320000, 0}, {2380000, 220000, 320000}, {4840001, 160000, 540000}}},
  };
  for (const Case& c : cases) {
    const SamplePlan plan = planSample(c.Size);
    ASSERT_EQ(plan.Count, c.Count) << "size " << c.Size;
    EXPECT_EQ(plan.sampled(), c.Count == 3);
    for (std::size_t k = 0; k < c.Count; ++k) {
      EXPECT_EQ(plan.Pieces[k].Offset, c.Pieces[k].Offset) << "size " << c.Size << ", piece " << k;
      EXPECT_EQ(plan.Pieces[k].Length, c.Pieces[k].Length) << "size " << c.Size << ", piece " << k;
      EXPECT_EQ(plan.Pieces[k].At, c.Pieces[k].At) << "size " << c.Size << ", piece " << k;
    }
  }
}

TEST(SamplePlanTest, TailIsCutAtTheSampleLimit) {
  struct Case {
    std::size_t Head, Middle, Tail, Kept;
  };
  const Case cases[] = {
      {320000, 220000, 160000, 160000 - 40},  // all reads full: the file's last 40 bytes go
      {320000, 220000, 0, 0},
      {320000, 219980, 160000, 160000 - 20},
      {320000, 219000, 160000, 160000},  // a short middle leaves room for the whole tail
      {320000, 120000, 0, 0},            // a file that shrank after its size was taken
      {100, 0, 160000, 160000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keptTailLength(c.Head, c.Middle, c.Tail), c.Kept)
        << c.Head << " + " << c.Middle << " + " << c.Tail;
  }
}

TEST(SamplePlanTest, OnlyTheUtf8ByteOrderMarkIsCut) {
  struct Case {
    std::string Piece;
    std::size_t Mark;
  };
  // clang-format off
  const Case cases[] = {
      {"", 0},
      {"\xEF\xBB", 0},
      {"\xEF\xBB\xBF", 3},
      {"\xEF\xBB\xBF\xEF\xBB\xBF", 3},
      {"a\xEF\xBB\xBF", 0},
      {"\x84\x31\x95\x33", 0},      // the GB18030 mark stays: it decodes to U+FEFF
      {"\xFF\xFE" "a", 0},          // a UTF-16 mark too
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(byteOrderMarkLength(c.Piece), c.Mark) << c.Piece;
}

}  // namespace
}  // namespace library
