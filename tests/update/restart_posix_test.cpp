#include "update/restart.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/process.h"
#include "update/restart_script.h"
#include "update_test_folder.h"

namespace update {
namespace {

std::vector<std::vector<std::string>> startedCommands;
core::Status startResult;

core::Status recordStart(const std::vector<std::string>& command,
                         const std::vector<platform::EnvironmentVariable>& environment) {
  startedCommands.push_back(command);
  EXPECT_TRUE(environment.empty());  // the POSIX script gets everything in its text and arguments
  return startResult;
}

// The id of a process that has ended and been collected.
std::string endedProcessId() {
  pid_t child = 0;
  char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
  EXPECT_EQ(::posix_spawn(&child, argv[0], nullptr, nullptr, argv, nullptr), 0);
  ::waitpid(child, nullptr, 0);
  return std::to_string(child);
}

// Starts the real script as if the service had already ended: the script waits for the id it is
// given, and this test process is still running.
core::Status startAfterTheServiceEnded(
    const std::vector<std::string>& command,
    const std::vector<platform::EnvironmentVariable>& environment) {
  std::vector<std::string> ended = command;
  ended.back() = endedProcessId();
  return platform::startDetachedProcess(ended, environment);
}

class RestartTest : public testing::UpdateFolderTest {
 protected:
  void SetUp() override {
    UpdateFolderTest::SetUp();
    startedCommands.clear();
    startResult = {};
  }

  // The text of the file once the start script has written it, or "" after 20 s.
  static std::string waitForFile(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!exists(path) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let the echo finish
    return exists(path) ? readFile(path) : std::string();
  }
};

TEST_F(RestartTest, WritesTheScriptIntoTheUpdateDirectoryAndStartsItWithTheServicesId) {
  const std::string script = pathOf(thisUpdateSystem().RestartScriptName);
  auto message =
      scheduleWindowsUpdate("/u/extract/P", "/program dir", {"9000"}, folder(), recordStart);
  ASSERT_TRUE(message.ok()) << message.error();
  EXPECT_EQ(*message, thisUpdateSystem().HandOverMessage);
  const std::string processId = std::to_string(::getpid());
  EXPECT_EQ(readFile(script), posixRestartScript({"/u/extract/P",
                                                  "/program dir",
                                                  "/program dir/start-linux.sh",
                                                  {"9000"},
                                                  folder(),
                                                  script,
                                                  static_cast<unsigned long>(::getpid())}));
  EXPECT_EQ(permissionsOf(script) & 0755, 0644u);
  EXPECT_EQ(startedCommands,
            (std::vector<std::vector<std::string>>{{"/bin/sh", script, processId}}));
}

TEST_F(RestartTest, StartsNothingWhenTheScriptCannotBeWritten) {
  const std::string missing = pathOf("gone");
  auto message = scheduleWindowsUpdate("/p", "/w", {}, missing, recordStart);
  EXPECT_EQ(message.error(), "open " + missing + "/" + thisUpdateSystem().RestartScriptName +
                                 ": No such file or directory");
  EXPECT_TRUE(startedCommands.empty());
}

TEST_F(RestartTest, PassesUpALaunchFailure) {
  startResult = core::fail("start /bin/sh: Permission denied");
  auto message = scheduleWindowsUpdate("/p", "/w", {}, folder(), recordStart);
  EXPECT_EQ(message.error(), "start /bin/sh: Permission denied");
  EXPECT_TRUE(exists(pathOf(thisUpdateSystem().RestartScriptName)));
}

TEST_F(RestartTest, AFolderThatCannotTakeFilesIsRefusedInTheUsersWords) {
  EXPECT_TRUE(checkFolderWritable(folder()).ok());
  EXPECT_TRUE(contents().empty()) << "the probe leaves nothing behind";
  const std::string missing = pathOf("gone");
  EXPECT_EQ(checkFolderWritable(missing).error(), "插件文件夹不可写入：" + missing);
}

// The real script, run by the real launcher, on paths that a shell would misread unquoted.
TEST_F(RestartTest, TheScriptPutsThePackageIntoTheProgramFolderThenStartsItsStartScript) {
  const std::string update = pathOf("update $(id)");
  const std::string package = update + "/pack 'age' $HOME";
  const std::string work = pathOf("work; touch injected");
  std::filesystem::create_directories(package + "/sub");
  std::filesystem::create_directories(work + "/sub");
  writeFile("update $(id)/pack 'age' $HOME/new.txt", "new");
  writeFile("update $(id)/pack 'age' $HOME/.hidden", "hidden");
  writeFile("update $(id)/pack 'age' $HOME/sub/deep.txt", "replaced");
  writeFile("update $(id)/pack 'age' $HOME/start-linux.sh",
            "echo \"started in $(pwd) with [$1] [$2]\" > started.txt\n");
  writeFile("work; touch injected/sub/deep.txt", "old");
  writeFile("work; touch injected/keep.txt", "kept");

  // The script starts the start script relative to the working folder it inherits.
  const std::string previous = std::filesystem::current_path().string();
  std::filesystem::current_path(work);
  auto message = scheduleWindowsUpdate(package, work, {" 9000", "it's $(id)"}, update,
                                       startAfterTheServiceEnded);
  std::filesystem::current_path(previous);
  ASSERT_TRUE(message.ok()) << message.error();

  EXPECT_EQ(waitForFile(work + "/started.txt"),
            "started in " + work + " with [ 9000] [it's $(id)]\n");
  EXPECT_EQ(readFile(work + "/new.txt"), "new");
  EXPECT_EQ(readFile(work + "/.hidden"), "hidden");
  EXPECT_EQ(readFile(work + "/sub/deep.txt"), "replaced");
  EXPECT_EQ(readFile(work + "/keep.txt"), "kept");
  EXPECT_FALSE(exists(work + "/" + std::filesystem::path(package).filename().string()));
  EXPECT_FALSE(exists(work + "/morvane-update-new"));
  EXPECT_FALSE(exists(work + "/morvane-update-old"));
  EXPECT_FALSE(exists(folder() + "/injected"));
  EXPECT_FALSE(exists(pathOf("work")));
  // The update's folder, the script in it included, is gone; the log has one line.
  EXPECT_FALSE(exists(update));
  EXPECT_THAT(readFile(work + "/update.log"),
              ::testing::MatchesRegex("[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "
                                      "update: new files copied \\(try 1\\)\n"));
}

// An update cut off while it put files in place (the machine stopped) left its backup: the next
// one puts those old files back first, then goes on as usual.
TEST_F(RestartTest, TheBackupOfAnUpdateThatWasCutOffIsPutBackFirst) {
  const std::string update = pathOf("update");
  const std::string package = update + "/package";
  const std::string program = pathOf("program");
  std::filesystem::create_directories(package);
  std::filesystem::create_directories(program + "/data");
  std::filesystem::create_directories(program + "/morvane-update-old/data");
  writeFile("update/package/start-linux.sh", "echo started > started.txt\n");
  writeFile("program/data/settings.txt", "half-way new");
  writeFile("program/morvane-update-old/data/settings.txt", "old");
  writeFile("program/morvane-update-new", "a staged file left behind");

  const std::string previous = std::filesystem::current_path().string();
  std::filesystem::current_path(program);
  auto message = scheduleWindowsUpdate(package, program, {}, update, startAfterTheServiceEnded);
  std::filesystem::current_path(previous);
  ASSERT_TRUE(message.ok()) << message.error();

  EXPECT_EQ(waitForFile(program + "/started.txt"), "started\n");
  EXPECT_EQ(readFile(program + "/data/settings.txt"), "old");
  EXPECT_FALSE(exists(program + "/morvane-update-old"));
  EXPECT_FALSE(exists(program + "/morvane-update-new"));
  const std::string time = "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} update: ";
  EXPECT_THAT(
      readFile(program + "/update.log"),
      ::testing::MatchesRegex(time + "the old files of an update that was cut off were put back\n" +
                              time + "new files copied \\(try 1\\)\n"));
}

}  // namespace
}  // namespace update
