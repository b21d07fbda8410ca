// What reading does with the things a POSIX folder may hold besides regular files, and the exact
// failure texts (the reasons are strerror's).
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "library/sample_bytes.h"
#include "reference/reference_text_sample.h"
#include "temporary_folder.h"

namespace library {
namespace {

using SampleBytesPosixTest = TemporaryFolderTest;

// The sample of the file at path as the scan reads it (SampleBytes), decoded by the reference.
core::Expected<std::string> readSample(const std::string& path) {
  SampleBytes sample;
  sample.read(path);
  if (!sample.status()) return core::fail(sample.status().error());
  return referenceDecodeSample(sample.pieces());
}

TEST_F(SampleBytesPosixTest, FailureTexts) {
  const std::string missing = pathOf("missing.txt");
  core::Expected<std::string> text = readSample(missing);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(), "stat " + missing + ": No such file or directory");

  // Gone after its size was taken: whole or sampled, the open fails.
  SampleBytes sample;
  for (std::int64_t size : {100, 800000}) {
    sample.read(missing, size);
    ASSERT_FALSE(sample.status().ok());
    EXPECT_EQ(sample.status().error(), "open " + missing + ": No such file or directory");
    EXPECT_EQ(sample.size(), size);
  }
  sample.read(missing);
  EXPECT_EQ(sample.status().error(), "stat " + missing + ": No such file or directory");
  EXPECT_EQ(sample.size(), 0);

  const std::string folder = pathOf("folder.txt");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  text = readSample(folder);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(), "read " + folder + ": Is a directory");
}

TEST_F(SampleBytesPosixTest, SocketCannotBeOpened) {
  const std::string path = pathOf("socket.txt");
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  core::Expected<std::string> text = readSample(path);
  ::close(fd);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(), "open " + path + ": No such device or address");
}

// A named pipe reads as what it holds at that moment, without waiting for a writer or for data.
TEST_F(SampleBytesPosixTest, NamedPipeNeverHoldsTheScan) {
  const std::string path = pathOf("pipe.txt");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  core::Expected<std::string> text = readSample(path);  // no writer
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, "");

  const int writer = ::open(path.c_str(), O_RDWR | O_NONBLOCK);  // a writer that stays silent
  ASSERT_GE(writer, 0);
  text = readSample(path);
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, "");

  ASSERT_EQ(::write(writer, "abc", 3), 3);  // a writer that said something, then nothing more
  text = readSample(path);
  ::close(writer);
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, "abc");
}

// A link to an endless device: its size reads 0, and the whole-file read stops at the limit.
TEST_F(SampleBytesPosixTest, EndlessDeviceIsReadUpToTheLimit) {
  const std::string path = pathOf("zero.txt");
  ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
  core::Expected<std::string> text = readSample(path);
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(text->size(), 700000u);
  EXPECT_EQ(text->find_first_not_of('\0'), std::string::npos);
}

}  // namespace
}  // namespace library
