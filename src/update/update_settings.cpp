#include "update/update_settings.h"

#include "platform/environment_value.h"
#include "text/setting_list.h"

#ifndef MORVANE_DEFAULT_UPDATE_BASE
#error "MORVANE_DEFAULT_UPDATE_BASE is defined by src/update/CMakeLists.txt"
#endif

namespace update {

namespace {

const UpdateSettings& processSettings() {
  static const UpdateSettings settings =
      settingsFrom(platform::environmentValue("LOCAL_PLUGIN_UPDATE_BASE"),
                   platform::environmentValue("LOCAL_PLUGIN_TRUSTED_ORIGINS"),
                   MORVANE_DEFAULT_UPDATE_BASE);
  return settings;
}

// Reads the environment at start-up, before any request thread exists.
[[maybe_unused]] const UpdateSettings& settingsAtStartUp = processSettings();

}  // namespace

UpdateSettings settingsFrom(std::string_view baseValue, std::string_view originsValue,
                            std::string_view builtInBase) {
  UpdateSettings settings;
  settings.DefaultUpdateBase = std::string(baseValue.empty() ? builtInBase : baseValue);
  if (originsValue.empty()) {
    if (auto origin = originOf(settings.DefaultUpdateBase)) {
      settings.TrustedUpdateOrigins.push_back(std::move(*origin));
    }
    return settings;
  }
  for (std::string_view entry : text::settingListEntries(originsValue)) {
    if (auto origin = originOf(entry)) settings.TrustedUpdateOrigins.push_back(std::move(*origin));
  }
  return settings;
}

const std::string& defaultUpdateBase() { return processSettings().DefaultUpdateBase; }

const std::vector<UpdateOrigin>& trustedUpdateOrigins() {
  return processSettings().TrustedUpdateOrigins;
}

}  // namespace update
