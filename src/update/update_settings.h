// The two settings of the self-update: the base used when the page names none, and the origins
// a package may come from. Each has a default chosen when the program is built (the CMake cache
// variable MORVANE_DEFAULT_UPDATE_BASE) and an environment override:
//   LOCAL_PLUGIN_UPDATE_BASE      a base URL, replacing the built-in default;
//   LOCAL_PLUGIN_TRUSTED_ORIGINS  comma-separated origins, e.g.
//                                 "https://updates.example.com,http://127.0.0.1:9000".
// Without the second, the only trusted origin is that of the default base.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"
#include "update/package_url.h"

namespace update {

struct UpdateSettings {
  std::string DefaultUpdateBase;
  std::vector<UpdateOrigin> TrustedUpdateOrigins;
};

// The settings from the two environment values (empty when unset) and the built-in base.
// The origins are read as every list setting is (text::settingListEntries: comma-separated,
// trimmed of white space, empty entries skipped); an entry the URL parser cannot read is skipped
// too (it trusts nothing). A path after an origin is ignored.
UpdateSettings settingsFrom(std::string_view baseValue, std::string_view originsValue,
                            std::string_view builtInBase);

// Succeeds when each value is blank (its default) or of its form: the base an http or https URL
// with a host and no white space (a path is kept) whose package URL lies on its own origin, the
// origins comma-separated origins (text::isSerializedOrigin) that the URL parser reads. Otherwise
// fails with the line that names the variable, its value and the form expected.
core::Status checkSettings(std::string_view baseValue, std::string_view originsValue);

// The settings of this process: settingsFrom the two variables of its environment and the
// build's base. Read once, by main, before serving.
UpdateSettings settingsFromEnvironment();

}  // namespace update
