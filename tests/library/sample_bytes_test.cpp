#include "library/sample_bytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library/text_sample.h"
#include "platform/files.h"
#include "temporary_folder.h"

namespace library {
namespace {

using SampleBytesTest = TemporaryFolderTest;

// The size is taken from the open file, or apart when the file does not open: either way a row
// reports the size and the failure that the path's own stat and readTextSample give.
TEST_F(SampleBytesTest, SizeAndFailureAreThoseOfThePath) {
  const std::vector<std::string> paths = {
      writeFile("small.txt", "他来了。"),
      writeFile("empty.txt", ""),
      writeFile("at-limit.txt", std::string(wholeFileLimit, 'a')),
      writeFile("sampled.txt", std::string(wholeFileLimit + 12345, 'b')),
      pathOf("missing.txt"),
      pathOf("folder.txt"),
  };
  ASSERT_TRUE(std::filesystem::create_directory(paths.back()));
  SampleBytes sample;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    sample.read(path);
    const core::Expected<std::int64_t> size = platform::fileSize(path);
    EXPECT_EQ(sample.size(), size ? *size : 0);
    const core::Expected<std::string> reference = readTextSample(path);
    ASSERT_EQ(sample.status().ok(), reference.ok());
    if (!reference.ok()) {
      EXPECT_EQ(sample.status().error(), reference.error());
    }
  }
}

}  // namespace
}  // namespace library
