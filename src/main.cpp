// Entry point: choose the port, check the settings, make the endpoints and the router (and the
// caller policy once the port is known), print the banner, serve until the listener fails.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "platform/process.h"
#include "service/caller_policy.h"
#include "service/health_handler.h"
#include "service/not_found_handler.h"
#include "service/request_answer.h"
#include "service/router.h"
#include "service/scan_handler.h"
#include "service/server.h"
#include "service/startup.h"
#include "service/update_handler.h"
#include "update/hand_over.h"
#include "update/update_settings.h"
#include "update/update_system.h"

int main(int argc, char** argv) {
  platform::keepRunningOnFailedWrites();
  platform::raiseOpenFileLimit();
  std::vector<std::string> arguments = platform::programArguments(argc, argv);
  // A copy of this program started by an update, to put the new version in place.
  if (auto plan = update::parseHandOverArguments(arguments)) {
    platform::exitImmediately(update::runHandOver(*plan));
  }
  // Before anything listens: an update that a cut (a power loss, a kill) interrupted is
  // brought to a whole version first.
  if (auto folder = platform::programFolder(); folder && update::recoverAtStart(*folder)) {
    // The file this process runs was the new version's and has been put back: the old one
    // starts instead, as the folder now is.
    static_cast<void>(platform::runInstead(
        platform::joinPathName(*folder, update::thisUpdateSystem().ProgramName), arguments));
  }
  const std::string port =
      service::choosePort(arguments, platform::environmentValue("LOCAL_PLUGIN_PORT"));

  // A setting that cannot work (an origin with a trailing "/" is never matched) ends the service
  // here with one line, rather than refusing every caller later without a word.
  for (const core::Status& setting :
       {service::checkAllowedOriginsSetting(
            platform::environmentValue("LOCAL_PLUGIN_ALLOWED_ORIGINS")),
        update::checkSettings(platform::environmentValue("LOCAL_PLUGIN_UPDATE_BASE"),
                              platform::environmentValue("LOCAL_PLUGIN_TRUSTED_ORIGINS"))}) {
    if (setting) continue;
    platform::writeStandardError(platform::localDateTimeText() + " " + setting.error() + "\n");
    platform::exitImmediately(1);
  }

  service::ScanHandler scanHandler;
  service::UpdateHandler updateHandler(update::settingsFromEnvironment(), std::move(arguments));
  service::Router router;
  router.handle("/api/health", service::healthHandler);
  router.handle("/api/scan", std::ref(scanHandler));
  router.handle("/api/update", std::ref(updateHandler), service::RouteAccess::scriptRequestsOnly);
  router.handle("/", service::notFoundHandler);
  // The Host must name the port actually listened on, known once the listener is open (the
  // system's choice for 0); no request is answered before then.
  std::optional<service::CallerPolicy> policy;
  auto banner = [](const std::string& portText) {
    platform::writeStandardOutput(service::startupBanner(service::listenHostPrefix + portText,
                                                         platform::buildOperatingSystem,
                                                         platform::buildArchitecture));
  };
  bool listening = false;
  const std::string failure = service::serve(
      "127.0.0.1", port,
      [&](const service::Request& request) {
        return service::answerRequest(request, router, *policy);
      },
      [&](std::uint16_t listenedOn) {
        policy = service::CallerPolicy::fromSettings(listenedOn);
        updateHandler.listeningOn(listenedOn);
        if (auto folder = platform::programFolder()) update::finishHandOverInBackground(*folder);
        listening = true;
        banner(std::to_string(listenedOn));
      });
  if (!listening) banner(port);  // the banner comes first, even when the port cannot be used
  platform::writeStandardError(platform::localDateTimeText() + " " + failure + "\n");
  platform::exitImmediately(1);
}
