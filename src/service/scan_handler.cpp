/*
 * Answers a folder scan request: the "path" query value is trimmed, expanded and checked to be a
 * folder before the request waits in the queue, so bad input gets its 400 without taking a turn.
 * The matcher, reader pool and queue belong to the handler and are shared by its scans.
 */
#include "service/scan_handler.h"

#include <algorithm>
#include <thread>

#include "library/folder_scan.h"
#include "library/sample_read_ahead.h"
#include "platform/files.h"
#include "service/expand_path.h"
#include "service/json_writer.h"
#include "service/request_target.h"
#include "text/white_space.h"

namespace service {

namespace {

// Moves the strings out of the row, so each row can be converted only once.
json::Value rowValue(library::novelRow& row) {
  return json::Record{
      {"title", std::move(row.Title)},
      {"genre", std::move(row.Genre)},
      {"chain", std::move(row.Chain)},
      {"path", std::move(row.Path)},
      {"size", row.Size},
  };
}

}  // namespace

// hardware_concurrency may return 0 when the count is unknown; the queue is then still given 2.
ScanHandler::ScanHandler()
    : tableMatcher_(analysis::buildTableKeywordMatcher()),
      readerPool_(library::readersKeptForTwoScans),
      queue_(std::max(2u, std::thread::hardware_concurrency())) {}

Outcome ScanHandler::answer(const Request& request) {
  const std::string query = firstQueryValue(request.Query, "path");
  const std::string path(text::trimUnicodeWhiteSpace(query));
  if (path.empty()) {
    return writeJSON(400, errorObject("请输入本地小说文件夹路径。"));
  }
  core::Expected<std::string> folder = expandPath(path);
  if (!folder.ok()) {
    return writeJSON(400, errorObject(folder.error()));
  }
  if (!platform::isFolder(*folder)) {
    return writeJSON(400, errorObject("本地文件夹不存在：" + *folder));
  }
  // A caller that goes away, while waiting or while its scan runs, gets nothing: its scan stops
  // and its place is free for those who still wait.
  std::optional<ScanQueue::Turn> turn = queue_.waitForTurn(request.CallerGone);
  // Stays empty both when no turn came and when the scan gave no result, so one check covers both.
  std::optional<std::vector<library::novelRow>> rows;
  if (turn) rows = library::scanFolder(*folder, tableMatcher_, readerPool_, request.CallerGone);
  if (!rows) return Outcome::callerGone();
  json::Array items;
  items.reserve(rows->size());
  for (library::novelRow& row : *rows) items.push_back(rowValue(row));
  // Taken before items is moved into the answer below.
  const int64_t count = static_cast<int64_t>(items.size());
  return writeJSON(
      200, json::Object{{"count", count}, {"folder", *folder}, {"items", std::move(items)}});
}

}  // namespace service
