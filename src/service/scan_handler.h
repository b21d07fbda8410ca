#pragma once

#include "service/http_exchange.h"

namespace service {

// GET /api/scan?path=<folder>: 200 with {"count", "folder", "items"} (one row per novel file
// under the folder, at most 5000), or 400 with the error object when the path is blank
// ("请输入本地小说文件夹路径。"), cannot be expanded (the failure's text) or is not an existing
// folder ("本地文件夹不存在：" + the expanded path). Only reads the disk. Waits for its turn in
// scanQueue(); when the caller goes away first, or during the scan, nothing is answered
// (Outcome::callerGone).
Outcome scanHandler(const Request& request);

}  // namespace service
