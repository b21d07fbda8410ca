// GET /api/update: the page asks the service to update itself to a newer version.
// The download and the hand-over are tested end to end by tests/e2e/test_update.py.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "service/http_exchange.h"
#include "update/update_settings.h"

namespace service {

// The update endpoint of one process, made once in main before serving and then called from any
// number of request threads. It holds the update settings and the service's own command-line
// arguments (its port), which the start script gets again after an update.
class UpdateHandler {
 public:
  UpdateHandler(update::UpdateSettings settings, std::vector<std::string> serviceArguments)
      : settings_(std::move(settings)), serviceArguments_(std::move(serviceArguments)) {}
  UpdateHandler(const UpdateHandler&) = delete;
  UpdateHandler& operator=(const UpdateHandler&) = delete;

  // Reads "base" and "version" from the query (first value, form-decoded, white space trimmed).
  // A version that is given and not greater, byte by byte, than pluginVersion answers 200 with
  // "当前插件已经是最新版本。" and "updated" false, and nothing is fetched. Otherwise the update
  // runs (update::runSelfUpdate with the base, or the settings' default base when it is empty,
  // from the settings' trusted origins): a failure answers 500 with {"error": text}; a hand-over
  // answers 200 with its message and "updated" true, and the outcome ends the process with
  // status 0 once that answer has been written and the requests still running have finished
  // (see serve). While an update runs, another request that would download is answered 409 with
  // "插件正在更新，请稍候，不要重复点击。".
  Outcome answer(const Request& request);
  // What the router holds.
  Outcome operator()(const Request& request) { return answer(request); }

  // The port the service listens on, once it is known: the new version must answer there.
  void listeningOn(std::uint16_t port) { port_.store(port); }

 private:
  const update::UpdateSettings settings_;
  const std::vector<std::string> serviceArguments_;
  // Set while an update downloads, unpacks and hands over; stays set once the hand-over is done,
  // since the process then ends. A second update at the same time (a double click) would
  // download again and start a second restarter that copies and starts the service twice.
  std::atomic<bool> running_{false};
  std::atomic<std::uint16_t> port_{0};
};

}  // namespace service
