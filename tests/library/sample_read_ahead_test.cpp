#include "library/sample_read_ahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "temporary_folder.h"

namespace library {
namespace {

using SampleReadAheadTest = TemporaryFolderTest;

void expectSameSample(const SampleBytes& got, const SampleBytes& expected) {
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_EQ(got.status().ok(), expected.status().ok());
  EXPECT_EQ(got.status().error(), expected.status().error());
  EXPECT_EQ(got.sampled(), expected.sampled());
  ASSERT_EQ(got.pieces().size(), expected.pieces().size());
  for (std::size_t k = 0; k < got.pieces().size(); ++k) {
    EXPECT_TRUE(got.pieces()[k] == expected.pieces()[k]) << "piece " << k;
  }
}

// Files of every size class (small, whole at the limit, sampled, failing), each marked with its
// own number so that a sample handed to the wrong file shows, read ahead with every shape of
// readers and distance: each file comes out in order, exactly as one read on its own gives it.
TEST_F(SampleReadAheadTest, GivesEachFileInOrderAsAReadOfItsOwn) {
  std::vector<std::string> paths;
  for (int i = 0; i < 23; ++i) {
    const std::string mark = "第" + std::to_string(i) + "本。";
    std::string bytes;
    switch (i % 4) {
      case 0: bytes = mark; break;
      case 1: bytes = std::string(700000 - mark.size(), 'a') + mark; break;
      case 2: bytes = mark + std::string(900000 + i, 'b') + mark; break;
      case 3: paths.push_back(pathOf("missing-" + std::to_string(i) + ".txt")); continue;
    }
    paths.push_back(writeFile(std::to_string(i) + ".txt", bytes));
  }
  const readAheadOptions shapes[] = {{0, 1}, {0, 8}, {1, 1}, {1, 3}, {2, 2}, {4, 8}, {8, 100}};
  for (const readAheadOptions& shape : shapes) {
    SCOPED_TRACE(testing::Message() << shape.Readers << " readers, " << shape.FilesAhead
                                    << " ahead");
    SampleReadAhead samples(paths, shape);
    for (std::size_t i = 0; i < paths.size(); ++i) {
      SCOPED_TRACE(paths[i]);
      SampleBytes alone;
      alone.read(paths[i]);
      expectSameSample(samples.next(i), alone);
    }
    EXPECT_EQ(samples.filesBegun(), paths.size());
  }
}

TEST_F(SampleReadAheadTest, AnEmptyListStartsNothing) {
  const std::vector<std::string> paths;
  SampleReadAhead samples(paths);
  EXPECT_EQ(samples.filesBegun(), 0u);
}

// A scan that stops after two files: the readers never get further than the distance allows
// past the file in hand, and ending the read-ahead ends them (the destructor returns).
TEST_F(SampleReadAheadTest, ReadersStayWithinTheDistanceAndEndWithTheScan) {
  std::vector<std::string> paths;
  for (int i = 0; i < 40; ++i) {
    paths.push_back(writeFile(std::to_string(100 + i) + ".txt", "他来了。"));
  }
  {
    SampleReadAhead samples(paths, {.Readers = 3, .FilesAhead = 4});
    samples.next(0);
    samples.next(1);
    // Time for the readers to run as far as they may; the bound holds whatever they managed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_LE(samples.filesBegun(), 1u + 4u);
  }
}

}  // namespace
}  // namespace library
