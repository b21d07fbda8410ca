// Who this program is: reported by the health endpoint; the version is also the one an update
// must be newer than.
// The version is chosen when building (MORVANE_PLUGIN_VERSION, cmake/release-settings.cmake).
#pragma once

#ifndef MORVANE_PLUGIN_VERSION
#error "MORVANE_PLUGIN_VERSION is defined by src/service/CMakeLists.txt"
#endif

namespace service {

inline constexpr const char* pluginName = "morvane-local-plugin";
inline constexpr const char* pluginVersion = MORVANE_PLUGIN_VERSION;
inline constexpr const char* pluginRuntime = "native";

}  // namespace service
