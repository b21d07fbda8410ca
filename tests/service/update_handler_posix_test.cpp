#include "service/update_handler.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "support/temporary_folder.h"

namespace service {
namespace {

// Requests that never reach the network: versions that are not newer, and bases that are refused
// before anything is fetched. The download and the hand-over are tested end to end
// (tests/e2e/test_update.py).
class UpdateHandlerTest : public testsupport::TemporaryFolderTest {
 protected:
  void SetUp() override {
    TemporaryFolderTest::SetUp();
    const char* tmpdir = std::getenv("TMPDIR");
    previousTmpdir_ = tmpdir ? std::optional<std::string>(tmpdir) : std::nullopt;
    ::setenv("TMPDIR", folder().c_str(), 1);  // where an update would create its directory
  }
  void TearDown() override {
    if (previousTmpdir_) {
      ::setenv("TMPDIR", previousTmpdir_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    TemporaryFolderTest::TearDown();
  }

  Outcome get(const std::string& query) {
    Request request;
    request.Method = "GET";
    request.Path = "/api/update";
    request.Query = query;
    return update_(request);
  }

 private:
  std::optional<std::string> previousTmpdir_;
  // The settings of a build whose default base is https://updates.example.com.
  UpdateHandler update_{update::settingsFrom("", "", "https://updates.example.com"), {"9100"}};
};

TEST_F(UpdateHandlerTest, AVersionThatIsNotNewerByteByByteFetchesNothing) {
  const char* versions[] = {
      "2026.06.14.8", "2026.06.14.10", "+2026.06.14.8+", "%E3%80%802026.06.14.7", "1",
      "2026.06.14"};
  for (const char* version : versions) {
    SCOPED_TRACE(version);
    const Outcome outcome = get(std::string("base=https://evil.test&version=") + version);
    ASSERT_TRUE(outcome.answer());
    const Response& response = *outcome.answer();
    EXPECT_EQ(response.Status, 200);
    EXPECT_EQ(response.Body,
              "{\"message\":\"当前插件已经是最新版本。\",\"ok\":true,\"updated\":false,"
              "\"version\":\"2026.06.14.8\"}");
    EXPECT_FALSE(outcome.endsProcess());
  }
  EXPECT_TRUE(contents().empty());
}

TEST_F(UpdateHandlerTest, AnyOtherVersionRunsTheUpdate) {
  // The untrusted base shows that the update ran, and that it stopped before creating anything.
  const char* versions[] = {"", "+++", "2026.06.14.8.1", "2026.06.15", "2026.06.14.9"};
  for (const char* version : versions) {
    SCOPED_TRACE(version);
    const Outcome outcome = get(std::string("version=") + version + "&base=+evil.test%09");
    ASSERT_TRUE(outcome.answer());
    const Response& response = *outcome.answer();
    EXPECT_EQ(response.Status, 500);
    EXPECT_EQ(response.Body, "{\"error\":\"更新包地址不受信任：https://evil.test:443\"}");
    EXPECT_FALSE(outcome.endsProcess());
  }
  EXPECT_TRUE(contents().empty());
}

TEST_F(UpdateHandlerTest, AnUnreadableBaseAnswersTheParsersMessage) {
  const Outcome outcome = get("base=https://h:99999");
  ASSERT_TRUE(outcome.answer());
  const Response& response = *outcome.answer();
  EXPECT_EQ(response.Status, 500);
  EXPECT_EQ(
      response.Body,
      "{\"error\":\"parse URL https://h:99999: Port number was not a decimal number between 0 "
      "and 65535\"}");
  EXPECT_TRUE(contents().empty());
}

}  // namespace
}  // namespace service
