#include "update/restart.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/restart_script_text.h"
#include "platform/update_platform.h"
#include "update_test_folder.h"

namespace update {
namespace {

std::vector<std::vector<std::string>> startedCommands;
platform::Status startResult;

platform::Status recordStart(const std::vector<std::string>& command) {
  startedCommands.push_back(command);
  return startResult;
}

class RestartTest : public testing::UpdateFolderTest {
 protected:
  void SetUp() override {
    UpdateFolderTest::SetUp();
    startedCommands.clear();
    startResult = {};
  }
};

TEST_F(RestartTest, WritesTheScriptIntoTheUpdateDirectoryAndStartsIt) {
  const std::string script = pathOf(platform::restartScriptName);
  auto message = scheduleWindowsUpdate("/u/extract/P", "/work dir", folder(), recordStart);
  ASSERT_TRUE(message.ok()) << message.error();
  EXPECT_EQ(*message, platform::handOverMessage);
  EXPECT_EQ(readFile(script),
            platform::posixRestartScript("/u/extract/P", "/work dir", "/work dir/start-linux.sh"));
  EXPECT_EQ(permissionsOf(script) & 0755, 0644u);
  EXPECT_EQ(startedCommands, (std::vector<std::vector<std::string>>{{"/bin/sh", script}}));
}

TEST_F(RestartTest, StartsNothingWhenTheScriptCannotBeWritten) {
  const std::string missing = pathOf("gone");
  auto message = scheduleWindowsUpdate("/p", "/w", missing, recordStart);
  EXPECT_EQ(message.error(),
            "open " + missing + "/" + platform::restartScriptName + ": No such file or directory");
  EXPECT_TRUE(startedCommands.empty());
}

TEST_F(RestartTest, PassesUpALaunchFailure) {
  startResult = platform::fail("start /bin/sh: Permission denied");
  auto message = scheduleWindowsUpdate("/p", "/w", folder(), recordStart);
  EXPECT_EQ(message.error(), "start /bin/sh: Permission denied");
  EXPECT_TRUE(exists(pathOf(platform::restartScriptName)));
}

// The real script, run by the real launcher, on paths that a shell would misread unquoted.
TEST_F(RestartTest, TheScriptCopiesThePackageOverTheWorkingDirectoryThenStartsTheStartScript) {
  const std::string package = pathOf("pack 'age' $HOME");
  const std::string work = pathOf("work; touch injected");
  std::filesystem::create_directories(package + "/sub");
  std::filesystem::create_directories(work + "/sub");
  writeFile("pack 'age' $HOME/new.txt", "new");
  writeFile("pack 'age' $HOME/.hidden", "hidden");
  writeFile("pack 'age' $HOME/sub/deep.txt", "replaced");
  writeFile("pack 'age' $HOME/start-linux.sh", "echo \"started in $(pwd)\" > started.txt\n");
  writeFile("work; touch injected/sub/deep.txt", "old");
  writeFile("work; touch injected/keep.txt", "kept");

  // The script starts the start script relative to the working directory it inherits.
  const std::string previous = std::filesystem::current_path().string();
  std::filesystem::current_path(work);
  auto message = scheduleWindowsUpdate(package, work, folder());
  std::filesystem::current_path(previous);
  ASSERT_TRUE(message.ok()) << message.error();

  const std::string marker = work + "/started.txt";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!exists(marker) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let the echo finish
  EXPECT_EQ(readFile(marker), "started in " + work + "\n");
  EXPECT_EQ(readFile(work + "/new.txt"), "new");
  EXPECT_EQ(readFile(work + "/.hidden"), "hidden");
  EXPECT_EQ(readFile(work + "/sub/deep.txt"), "replaced");
  EXPECT_EQ(readFile(work + "/keep.txt"), "kept");
  EXPECT_FALSE(exists(work + "/" + std::filesystem::path(package).filename().string()));
  EXPECT_FALSE(exists(folder() + "/injected"));
  EXPECT_FALSE(exists(pathOf("work")));
}

}  // namespace
}  // namespace update
