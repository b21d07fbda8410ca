// Who this program is: reported by the health endpoint and the banner, compared by the update.
#pragma once

namespace service {

inline constexpr const char* pluginName = "morvane-local-plugin";
inline constexpr const char* pluginVersion = "2026.06.14.8";
inline constexpr const char* pluginRuntime = "native";

}  // namespace service
