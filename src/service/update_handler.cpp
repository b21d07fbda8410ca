#include "service/update_handler.h"

#include <atomic>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "service/json_writer.h"
#include "service/plugin_identity.h"
#include "service/request_target.h"
#include "text/white_space.h"
#include "update/self_update.h"
#include "update/update_settings.h"

namespace service {

namespace {

std::string trimmedQueryValue(const Request& request, std::string_view key) {
  return std::string(text::trimUnicodeWhiteSpace(firstQueryValue(request.Query, key)));
}

json::Value successBody(std::string message, bool updated) {
  return json::Object{
      {"message", json::Value(std::move(message))},
      {"ok", true},
      {"updated", updated},
      {"version", pluginVersion},
  };
}

// Lets the next update run unless this one handed over.
class UpdateTurn {
 public:
  explicit UpdateTurn(std::atomic<bool>& running) : running_(running) {}
  UpdateTurn(const UpdateTurn&) = delete;
  UpdateTurn& operator=(const UpdateTurn&) = delete;
  ~UpdateTurn() {
    if (!handedOver_) running_.store(false);
  }
  void handedOver() { handedOver_ = true; }

 private:
  std::atomic<bool>& running_;
  bool handedOver_ = false;
};

}  // namespace

Outcome UpdateHandler::answer(const Request& request) {
  const std::string base = trimmedQueryValue(request, "base");
  const std::string version = trimmedQueryValue(request, "version");

  // A plain comparison of bytes, not of numbers: 2026.06.14.10 is not newer than 2026.06.14.8.
  if (!version.empty() && std::string_view(version) <= std::string_view(pluginVersion)) {
    return writeJSON(200, successBody("当前插件已经是最新版本。", false));
  }

  if (running_.exchange(true)) {
    return writeJSON(409, errorObject("插件正在更新，请稍候，不要重复点击。"));
  }
  UpdateTurn turn(running_);
  core::Expected<std::string> handedOver = core::fail("");
  try {
    handedOver = update::runSelfUpdate({base.empty() ? settings_.DefaultUpdateBase : base, version,
                                        settings_.TrustedUpdateOrigins, pluginVersion,
                                        serviceArguments_, port_.load()});
  } catch (const std::exception& fault) {
    // Out of memory and the like: still an answer, and the service keeps running.
    handedOver = core::fail(fault.what());
  }
  if (!handedOver) {
    return writeJSON(500, errorObject(handedOver.error()));
  }
  turn.handedOver();
  // The hand-over waits for this process to end: it ends once the answer is written and
  // the requests still running have finished.
  return Outcome::answerThenEndProcess(writeJSON(200, successBody(std::move(*handedOver), true)));
}

}  // namespace service
