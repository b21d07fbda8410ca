/*
 * Runs the scan handler on real files in a temporary folder and compares whole JSON bodies. The
 * outcomes covered are a 400 with the reason, a 200 with the rows found, and no answer at all once
 * the caller has gone.
 */
#include "service/scan_handler.h"

#include <gtest/gtest.h>

#include "support/temporary_folder.h"

namespace service {
namespace {

class ScanHandlerTest : public testsupport::TemporaryFolderTest {
 protected:
  // By default CallerGone is an empty function, so a test that passes none has no caller check to
  // trigger.
  Outcome scan(const std::string& query, std::function<bool()> callerGone = {}) {
    Request request;
    request.Method = "GET";
    request.Path = "/api/scan";
    request.Query = query;
    request.CallerGone = std::move(callerGone);
    return scan_.answer(request);
  }

 private:
  ScanHandler scan_;
};

TEST_F(ScanHandlerTest, RefusesWhatIsNoFolderWithTheReason) {
  const std::string file = writeFile("book.txt", "x");
  // "%E3%80%80" is the ideographic space U+3000, so trimming must know more than ASCII. An
  // existing file gets the same message as a missing folder.
  const std::pair<std::string, std::string> cases[] = {
      {"", "请输入本地小说文件夹路径。"},
      {"path=%20%E3%80%80%09", "请输入本地小说文件夹路径。"},  // white space only
      {"other=/", "请输入本地小说文件夹路径。"},
      {"path=" + pathOf("missing"), "本地文件夹不存在：" + pathOf("missing")},
      {"path=" + file, "本地文件夹不存在：" + file},
  };
  for (const auto& [query, error] : cases) {
    SCOPED_TRACE(query);
    const Outcome outcome = scan(query);
    ASSERT_TRUE(outcome.answer());
    EXPECT_EQ(outcome.answer()->Status, 400);
    EXPECT_EQ(outcome.answer()->Body, "{\"error\":\"" + error + "\"}");
  }
}

TEST_F(ScanHandlerTest, AnswersTheRowsOfAFolder) {
  // Seven characters of three UTF-8 bytes each make the size of 21 expected below; notes.md must
  // not add to the count.
  writeFile("一.txt", "他说：离婚吧。");
  writeFile("notes.md", "not a novel");
  const Outcome outcome = scan("path=" + folder());
  ASSERT_TRUE(outcome.answer());
  EXPECT_EQ(outcome.answer()->Status, 200);
  // A one-character name is no title: the first line of the text is.
  EXPECT_EQ(
      outcome.answer()->Body,
      "{\"count\":1,\"folder\":\"" + folder() +
          "\",\"items\":[{\"title\":\"他说：离婚吧。\",\"genre\":\"都市\",\"chain\":\"说：离婚吧\","
          "\"path\":\"" +
          pathOf("一.txt") + "\",\"size\":21}]}");
}

TEST_F(ScanHandlerTest, AnswersNothingWhenTheCallerHasGone) {
  writeFile("一.txt", "他说：离婚吧。");
  // The folder would give one row, as in the test above, so the missing answer comes from the
  // caller check alone.
  const Outcome outcome = scan("path=" + folder(), [] { return true; });
  EXPECT_FALSE(outcome.answer());
  EXPECT_FALSE(outcome.endsProcess());
}

}  // namespace
}  // namespace service
