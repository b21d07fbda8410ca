// GET /api/scan: the rows of the novels in a folder.
#pragma once

#include "analysis/keyword_matcher.h"
#include "library/sample_reader_pool.h"
#include "service/http_exchange.h"
#include "service/scan_queue.h"

namespace service {

// The scan endpoint of one process, made once in main before serving and then called from any
// number of request threads. It holds what all its scans share: the table keyword matcher, built
// once here; the sample readers kept from one scan to the next; and the queue that lets
// max(2, hardware threads) scans run at once.
class ScanHandler {
 public:
  ScanHandler();
  ScanHandler(const ScanHandler&) = delete;
  ScanHandler& operator=(const ScanHandler&) = delete;

  // 200 with {"count", "folder", "items"} (one row per novel file under the folder ?path=, at
  // most library::scanRowLimit), or 400 with the error object when the path is blank
  // ("请输入本地小说文件夹路径。"), cannot be expanded (the failure's text) or is not an existing
  // folder ("本地文件夹不存在：" + the expanded path). Only reads the disk. Waits for its turn in
  // the queue; when the caller goes away first, or during the scan, nothing is answered
  // (Outcome::callerGone).
  Outcome answer(const Request& request);
  // The same, so that the router can hold the handler (by std::ref) as a Handler.
  Outcome operator()(const Request& request) { return answer(request); }

 private:
  const analysis::KeywordMatcher tableMatcher_;
  library::SampleReaderPool readerPool_;
  ScanQueue queue_;
};

}  // namespace service
