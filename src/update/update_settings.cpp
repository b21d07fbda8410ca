#include "update/update_settings.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "platform/process.h"
#include "text/setting_list.h"
#include "text/white_space.h"

#ifndef MORVANE_DEFAULT_UPDATE_BASE
#error "MORVANE_DEFAULT_UPDATE_BASE is defined by src/update/CMakeLists.txt"
#endif

namespace update {

UpdateSettings settingsFrom(std::string_view baseValue, std::string_view originsValue,
                            std::string_view builtInBase) {
  UpdateSettings settings;
  // Blank is unset: the defaults.
  const bool baseBlank = text::trimUnicodeWhiteSpace(baseValue).empty();
  // The value is stored as given, not trimmed; checkSettings is what refuses surrounding white
  // space.
  settings.DefaultUpdateBase = std::string(baseBlank ? builtInBase : baseValue);
  if (text::trimUnicodeWhiteSpace(originsValue).empty()) {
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

core::Status checkSettings(std::string_view baseValue, std::string_view originsValue) {
  const std::string_view base = text::trimUnicodeWhiteSpace(baseValue);
  if (!base.empty()) {
    const bool httpScheme = base.starts_with("https://") || base.starts_with("http://");
    const bool blankInside = std::any_of(base.begin(), base.end(), [](char c) {
      return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
    });
    // The package URL made from the base must lie on the base's origin, which is the one
    // trusted when no origins are set: a host the URL parser reads from an escape ("%7f") is
    // lost when the package URL is made from it, and no update could come from that base.
    const auto url = pluginDownloadURL(base);
    const auto origin = originOf(base);
    const bool updatable = url && origin && checkTrustedOrigin(*url, {*origin});
    if (!httpScheme || blankInside || base != baseValue || !updatable) {
      return core::fail(text::settingRefusal(
          "LOCAL_PLUGIN_UPDATE_BASE", baseValue,
          "expected an http or https URL with a host and no spaces, e.g. "
          "https://updates.example.com (a path is kept: https://example.com/plugin)"));
    }
  }
  if (std::optional<std::string> refusal = text::originListRefusal(
          "LOCAL_PLUGIN_TRUSTED_ORIGINS", originsValue, "comma-separated origins",
          "https://updates.example.com,http://127.0.0.1:9000")) {
    return core::fail(std::move(*refusal));
  }
  // An origin of the browser's form that the URL parser cannot read ("http://[:]") would be
  // skipped, trusting nothing in its place.
  for (std::string_view entry : text::settingListEntries(originsValue)) {
    if (originOf(entry)) continue;
    // Appended, not "\"" + ...: GCC's string warning misfires on that in the Windows build.
    std::string why(1, '"');
    why += entry;
    why +=
        "\" cannot be read as a URL; expected comma-separated origins, e.g. "
        "https://updates.example.com,http://127.0.0.1:9000";
    return core::fail(text::settingRefusal("LOCAL_PLUGIN_TRUSTED_ORIGINS", originsValue, why));
  }
  return {};
}

UpdateSettings settingsFromEnvironment() {
  return settingsFrom(platform::environmentValue("LOCAL_PLUGIN_UPDATE_BASE"),
                      platform::environmentValue("LOCAL_PLUGIN_TRUSTED_ORIGINS"),
                      MORVANE_DEFAULT_UPDATE_BASE);
}

}  // namespace update
