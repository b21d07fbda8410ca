#include "library/sample_read_ahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "temporary_folder.h"

namespace library {
namespace {

class SampleReadAheadTest : public TemporaryFolderTest {
 protected:
  SampleReaderPool readerPool_{readersKeptForTwoScans};
};

void expectSameSample(const SampleReader& got, const SampleReader& expected) {
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_EQ(got.status().ok(), expected.status().ok());
  EXPECT_EQ(got.status().error(), expected.status().error());
  EXPECT_TRUE(got.titleText() == expected.titleText());
  EXPECT_TRUE(got.normalizedText() == expected.normalizedText());
}

// Files of every size class (small, whole at the limit, sampled, failing) and both encodings, each
// marked with its own number so that a sample handed to the wrong file shows, read ahead with every
// shape of readers and distance: each file comes out in order, exactly as one read on its own gives
// it.
TEST_F(SampleReadAheadTest, GivesEachFileInOrderAsAReadOfItsOwn) {
  std::vector<std::string> paths;
  for (int i = 0; i < 23; ++i) {
    const std::string mark = "第" + std::to_string(i) + "本。";
    std::string bytes;
    switch (i % 4) {
      case 0: bytes = i % 8 == 0 ? mark : "\xB5\xDA" + std::to_string(i) + "\xB1\xBE"; break;
      case 1: bytes = std::string(700000 - mark.size(), 'a') + mark; break;
      case 2: bytes = mark + std::string(900000 + i, 'b') + mark; break;
      case 3: paths.push_back(pathOf("missing-" + std::to_string(i) + ".txt")); continue;
    }
    paths.push_back(writeFile(std::to_string(i) + ".txt", bytes));
  }
  const ReadAheadOptions shapes[] = {{0, 1}, {0, 8}, {1, 1}, {1, 3}, {2, 2}, {4, 8}, {8, 100}};
  for (const ReadAheadOptions& shape : shapes) {
    SCOPED_TRACE(testing::Message()
                 << shape.Readers << " readers, " << shape.FilesAhead << " ahead");
    SampleReadAhead samples(paths, readerPool_, shape);
    for (std::size_t i = 0; i < paths.size(); ++i) {
      SCOPED_TRACE(paths[i]);
      SampleReader alone;
      (void)alone.read(paths[i]);
      expectSameSample(samples.next(i), alone);
    }
    EXPECT_EQ(samples.filesBegun(), paths.size());
  }
}

// A read that throws (as when memory runs out for a huge sample) on a reader thread or on the
// scan's own: that file's sample is a read failure, and every other file comes out as usual.
TEST_F(SampleReadAheadTest, AReadThatThrowsFailsOnlyItsOwnFile) {
  std::vector<std::string> paths;
  for (int i = 0; i < 12; ++i)
    paths.push_back(writeFile(std::to_string(i) + ".txt", "第" + std::to_string(i) + "本。"));
  const std::string& failing = paths[5];
  auto read = [&](SampleReader& reader, const std::string& path) {
    if (path == failing) throw std::bad_alloc();
    (void)reader.read(path);
  };
  for (const std::size_t readers : {0u, 1u, 4u}) {
    SCOPED_TRACE(testing::Message() << readers << " readers");
    SampleReadAhead samples(paths, readerPool_, {readers, 3}, read);
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const SampleReader& sample = samples.next(i);
      if (paths[i] == failing) {
        EXPECT_EQ(sample.status().error(), "read " + failing + ": std::bad_alloc");
        EXPECT_TRUE(sample.normalizedText().empty());
        EXPECT_TRUE(sample.titleText().empty());
      } else {
        SampleReader alone;
        (void)alone.read(paths[i]);
        expectSameSample(sample, alone);
      }
    }
  }
}

TEST_F(SampleReadAheadTest, AnEmptyListStartsNothing) {
  const std::vector<std::string> paths;
  SampleReadAhead samples(paths, readerPool_);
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
    SampleReadAhead samples(paths, readerPool_, {.Readers = 3, .FilesAhead = 4});
    samples.next(0);
    samples.next(1);
    // Time for the readers to run as far as they may; the bound holds whatever they managed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_LE(samples.filesBegun(), 1u + 4u);
  }
}

}  // namespace
}  // namespace library
