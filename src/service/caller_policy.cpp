#include "service/caller_policy.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "platform/process.h"
#include "service/json_writer.h"
#include "service/port_number.h"
#include "text/ascii.h"
#include "text/setting_list.h"
#include "text/white_space.h"

#ifndef MORVANE_DEFAULT_ALLOWED_ORIGINS
#error "MORVANE_DEFAULT_ALLOWED_ORIGINS is defined by src/service/CMakeLists.txt"
#endif

namespace service {

OriginPolicy originPolicyFrom(std::string_view setting) {
  OriginPolicy policy;
  const std::string_view trimmed = text::trimUnicodeWhiteSpace(setting);
  if (trimmed.empty() || trimmed == "*") return policy;
  policy.AnyOrigin = false;
  for (std::string_view entry : text::settingListEntries(trimmed))
    policy.Origins.emplace_back(entry);
  return policy;
}

core::Status checkAllowedOriginsSetting(std::string_view environmentValue) {
  const std::string_view trimmed = text::trimUnicodeWhiteSpace(environmentValue);
  if (trimmed.empty() || trimmed == "*") return {};
  if (std::optional<std::string> refusal = text::originListRefusal(
          "LOCAL_PLUGIN_ALLOWED_ORIGINS", environmentValue, "* or comma-separated origins",
          "https://hub.example,http://127.0.0.1:3000")) {
    return core::fail(std::move(*refusal));
  }
  return {};
}

// White space alone counts as unset. The result is a view into one of the two arguments, so that
// text must outlive it.
std::string_view allowedOriginsSetting(std::string_view environmentValue,
                                       std::string_view builtInValue) {
  return text::trimUnicodeWhiteSpace(environmentValue).empty() ? builtInValue : environmentValue;
}

CallerPolicy CallerPolicy::fromSettings(std::uint16_t port) {
  const std::string environment = platform::environmentValue("LOCAL_PLUGIN_ALLOWED_ORIGINS");
  return CallerPolicy(
      port, originPolicyFrom(allowedOriginsSetting(environment, MORVANE_DEFAULT_ALLOWED_ORIGINS)));
}

std::optional<Response> CallerPolicy::refuseHost(const Request& request) const {
  // A page on a rebound DNS name (evil.example resolving to 127.0.0.1) sends its own name. An
  // absolute-form target names the host in place of the Host header.
  if (request.TargetAuthority) {
    if (isLocalHost(*request.TargetAuthority, port_)) return std::nullopt;
  } else if (!request.hasHeader("Host") || isLocalHost(request.header("Host"), port_)) {
    return std::nullopt;
  }
  return forbidden(std::string(otherHostRefusal));
}

bool isLocalHost(std::string_view host, std::uint16_t port) {
  std::string_view name = host;
  std::string_view rest;  // ":<port>" or empty
  if (host.starts_with("[")) {
    size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    name = host.substr(0, close + 1);
    rest = host.substr(close + 1);
  } else if (size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    name = host.substr(0, colon);
    rest = host.substr(colon);
  }
  std::string lowered(name);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), text::asciiLower);
  if (lowered != "127.0.0.1" && lowered != "localhost" && lowered != "[::1]") return false;
  if (rest.empty()) return port == 80;  // browsers leave out the default port
  return rest.front() == ':' && parsePortNumber(rest.substr(1)) == port;
}

// Three outcomes: the header value to send, an empty string when the request names no origin, and
// nullopt when its origin is not on the list.
std::optional<std::string> allowOriginValue(const OriginPolicy& policy, const Request& request) {
  if (policy.AnyOrigin) return std::string("*");
  if (!request.hasHeader("Origin")) return std::string();
  const std::string origin = request.header("Origin");
  if (std::find(policy.Origins.begin(), policy.Origins.end(), origin) == policy.Origins.end()) {
    return std::nullopt;
  }
  return origin;
}

// A request without the header counts as a script request, since not every client sends it; a page
// navigation, which sends "navigate", does not.
bool isScriptRequest(const Request& request) {
  return !request.hasHeader("Sec-Fetch-Mode") || request.header("Sec-Fetch-Mode") == "cors";
}

Response forbidden(std::string message) { return writeJSON(403, errorObject(std::move(message))); }

}  // namespace service
