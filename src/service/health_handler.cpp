#include "service/health_handler.h"

#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/process.h"
#include "service/json_writer.h"
#include "service/plugin_identity.h"

namespace service {

Response healthHandler(const Request&) {
  // A test build's update tests install this same program as a newer version, which must then
  // answer as that version; a release build reads no such variable.
  std::string version = platform::testBuildSetting("MORVANE_TEST_PLUGIN_VERSION");
  if (version.empty()) version = pluginVersion;
  json::Object health{
      {"ok", true},
      {"name", pluginName},
      {"runtime", pluginRuntime},
      {"version", std::move(version)},
      {"os", platform::buildOperatingSystem},
      {"arch", platform::buildArchitecture},
      {"cwd", platform::workingFolder().value_or("")},
  };
  return writeJSON(200, health);
}

}  // namespace service
