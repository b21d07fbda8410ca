// GET /api/update: the page asks the service to update itself to a newer version.
// Tested by tests/service/update_handler_posix_test.cpp and tests/e2e/test_update.py.
#pragma once

#include <string>
#include <vector>

#include "service/http_exchange.h"

namespace service {

// Reads "base" and "version" from the query (first value, form-decoded, white space trimmed).
// A version that is given and not greater, byte by byte, than pluginVersion answers 200 with
// "当前插件已经是最新版本。" and "updated" false, and nothing is fetched. Otherwise the update
// runs (runSelfUpdate with the base, or defaultUpdateBase when it is empty): a failure answers
// 500 with {"error": text}; a hand-over answers 200 with its message and "updated" true, and the
// outcome ends the process with status 0 once that answer has been written and the requests
// still running have finished (see serve). While an
// update runs, another request that would download is answered 409 with
// "插件正在更新，请稍候，不要重复点击。".
Outcome updateHandler(const Request& request);

// The service's own command-line arguments (its port), which the start script gets again after
// an update. Call once before serving; none until then.
void setServiceArguments(std::vector<std::string> arguments);

}  // namespace service
