#include "update/update_settings.h"

#include "platform/environment_value.h"

#ifndef MORVANE_DEFAULT_UPDATE_BASE
#error "MORVANE_DEFAULT_UPDATE_BASE is defined by src/update/CMakeLists.txt"
#endif

namespace update {

namespace {

std::string_view trimSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

const updateSettings& processSettings() {
  static const updateSettings settings =
      settingsFrom(platform::environmentValue("LOCAL_PLUGIN_UPDATE_BASE"),
                   platform::environmentValue("LOCAL_PLUGIN_TRUSTED_ORIGINS"),
                   MORVANE_DEFAULT_UPDATE_BASE);
  return settings;
}

// Reads the environment at start-up, before any request thread exists.
[[maybe_unused]] const updateSettings& settingsAtStartUp = processSettings();

}  // namespace

updateSettings settingsFrom(std::string_view baseValue, std::string_view originsValue,
                            std::string_view builtInBase) {
  updateSettings settings;
  settings.DefaultUpdateBase = std::string(baseValue.empty() ? builtInBase : baseValue);
  if (originsValue.empty()) {
    if (auto origin = originOf(settings.DefaultUpdateBase)) {
      settings.TrustedUpdateOrigins.push_back(std::move(*origin));
    }
    return settings;
  }
  while (!originsValue.empty()) {
    const size_t comma = originsValue.find(',');
    const std::string_view entry = trimSpaces(originsValue.substr(0, comma));
    originsValue = comma == std::string_view::npos ? std::string_view() : originsValue.substr(comma + 1);
    if (entry.empty()) continue;
    if (auto origin = originOf(entry)) settings.TrustedUpdateOrigins.push_back(std::move(*origin));
  }
  return settings;
}

const std::string& defaultUpdateBase() { return processSettings().DefaultUpdateBase; }

const std::vector<updateOrigin>& trustedUpdateOrigins() {
  return processSettings().TrustedUpdateOrigins;
}

}  // namespace update
