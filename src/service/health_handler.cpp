#include "service/health_handler.h"

#include "platform/files.h"
#include "platform/process.h"
#include "service/json_writer.h"
#include "service/plugin_identity.h"

namespace service {

Response healthHandler(const Request&) {
  json::Object health{
      {"ok", true},
      {"name", pluginName},
      {"runtime", pluginRuntime},
      {"version", pluginVersion},
      {"os", platform::buildOperatingSystem},
      {"arch", platform::buildArchitecture},
      {"cwd", platform::workingFolder().value_or("")},
  };
  return writeJSON(200, health);
}

}  // namespace service
