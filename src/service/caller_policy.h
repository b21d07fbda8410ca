// Who may call the service. It listens on 127.0.0.1 only, but any web page the user opens can
// send requests there, so three checks stand in front of the endpoints:
// - Host allow-list: a request whose Host header is present and names anything but 127.0.0.1,
//   localhost or [::1] with the listening port is refused with 403. A page on a rebound DNS name
//   (evil.example resolving to 127.0.0.1) sends its own name as Host and is refused.
// - Allowed origins (setting LOCAL_PLUGIN_ALLOWED_ORIGINS, comma-separated exact origins; without
//   it, the build's MORVANE_DEFAULT_ALLOWED_ORIGINS, "*" unless a release names its hub's origin;
//   "*" lets every origin read the answers): when origins are listed, a request whose
//   Origin header is present and not listed gets 403, and a listed one gets its own origin back
//   in Access-Control-Allow-Origin, with "Vary: Origin".
// - The update endpoint refuses (403) a request that a browser marks as not made by a script
//   (a Sec-Fetch-Mode header present and not "cors"), so an image or a link on any page cannot
//   start an update.
// Tested end to end by tests/e2e/test_callers.py too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"
#include "service/http_exchange.h"

namespace service {

struct OriginPolicy {
  bool AnyOrigin = true;             // "*": every origin may read the answers
  std::vector<std::string> Origins;  // the exact origins allowed when AnyOrigin is false
};

// The policy from the setting's text: empty or "*" gives AnyOrigin; otherwise the comma-separated
// entries, trimmed, empty ones skipped, compared byte for byte with the Origin header.
OriginPolicy originPolicyFrom(std::string_view setting);

// Succeeds when the setting is blank (the built-in origins), "*", or comma-separated origins as a
// browser sends them (text::isSerializedOrigin: "https://hub.example/" would never match, so it
// is refused); otherwise fails with the line that names the variable, its value and the form.
core::Status checkAllowedOriginsSetting(std::string_view environmentValue);

// The setting in force: the environment's value, or the built-in one when that is unset or blank
// (so "*" in the environment opens a release that was built for one hub to every page).
std::string_view allowedOriginsSetting(std::string_view environmentValue,
                                       std::string_view builtInValue);

// True when the host (a Host header's value) names 127.0.0.1, localhost (any letter case) or
// [::1] with the given port, compared as a number ("09100" is 9100); a missing port is accepted
// only for port 80.
bool isLocalHost(std::string_view host, std::uint16_t port);

// The value for Access-Control-Allow-Origin, or nullopt when the request must be refused with 403
// (its Origin header is present and not allowed). An empty value means: set no such header (the
// request carries no Origin and the policy lists origins).
std::optional<std::string> allowOriginValue(const OriginPolicy& policy, const Request& request);

// False when the browser marks the request as not made by a script (Sec-Fetch-Mode present and
// not "cors"): an image, a link or a form on some page.
bool isScriptRequest(const Request& request);

// The 403 answer with the error object.
Response forbidden(std::string message);

// The texts of the three refusals: a Host (or absolute-form target) that names another machine,
// an Origin that is not allowed, and an update request that the browser marks as not a script's.
inline constexpr std::string_view otherHostRefusal = "本地插件只接受发往本机地址的请求。";
inline constexpr std::string_view otherOriginRefusal = "本地插件不接受来自这个网页的请求。";
inline constexpr std::string_view notScriptRefusal = "本地插件只接受网页脚本发起的更新请求。";

// Who may call this process: the listening port that the Host must name, and the allowed origins.
// Built once at start-up from the settings, then only read (any thread).
class CallerPolicy {
 public:
  // `port` is the port actually listened on (the system's choice when 0 was asked for).
  CallerPolicy(std::uint16_t port, OriginPolicy origins)
      : port_(port), origins_(std::move(origins)) {}

  // The policy of this process: LOCAL_PLUGIN_ALLOWED_ORIGINS, or the origins the build names
  // when that is unset or blank.
  static CallerPolicy fromSettings(std::uint16_t port);

  // 403 for a request whose Host (or absolute-form target) names another machine than this one
  // at this port.
  std::optional<Response> refuseHost(const Request& request) const;

  std::uint16_t port() const { return port_; }
  const OriginPolicy& origins() const { return origins_; }

 private:
  std::uint16_t port_;
  OriginPolicy origins_;
};

}  // namespace service
