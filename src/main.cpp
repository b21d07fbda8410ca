// Entry point: choose the port, build the router and the caller policy, print the banner, serve
// until the listener fails.
#include <string>
#include <utility>
#include <vector>

#include "platform/build_identity.h"
#include "platform/environment_value.h"
#include "platform/local_date_time.h"
#include "platform/process_exit.h"
#include "platform/process_limits.h"
#include "platform/process_signals.h"
#include "platform/program_arguments.h"
#include "platform/standard_streams.h"
#include "service/caller_policy.h"
#include "service/health_handler.h"
#include "service/not_found_handler.h"
#include "service/request_answer.h"
#include "service/router.h"
#include "service/scan_handler.h"
#include "service/server.h"
#include "service/startup.h"
#include "update/update_handler.h"

int main(int argc, char** argv) {
  platform::keepRunningOnFailedWrites();
  platform::raiseOpenFileLimit();
  std::vector<std::string> arguments = platform::programArguments(argc, argv);
  const std::string port =
      service::choosePort(arguments, platform::environmentValue("LOCAL_PLUGIN_PORT"));
  update::setServiceArguments(std::move(arguments));

  service::Router router;
  router.handle("/api/health", service::healthHandler);
  router.handle("/api/scan", service::scanHandler);
  router.handle("/api/update", update::updateHandler, service::RouteAccess::scriptRequestsOnly);
  router.handle("/", service::notFoundHandler);
  const service::CallerPolicy policy = service::CallerPolicy::fromSettings(port);

  const std::string address = service::listenHostPrefix + port;
  platform::writeStandardOutput(service::startupBanner(address, platform::buildOperatingSystem,
                                                       platform::buildArchitecture));

  const std::string failure =
      service::serve("127.0.0.1", port, [&](const service::Request& request) {
        return service::answerRequest(request, router, policy);
      });
  platform::writeStandardError(platform::localDateTimeText() + " " + failure + "\n");
  platform::exitImmediately(1);
}
