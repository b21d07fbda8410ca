// Where the update package is fetched from, and whether that place may be trusted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"

namespace update {

// The scheme, host and port of a URL: what decides whether a package may come from it. Scheme
// and host are compared without regard to letter case; a missing port is the scheme's default.
struct UpdateOrigin {
  std::string Scheme;  // lower case, as the URL parser gives it
  std::string Host;    // as written ("[::1]" for an IPv6 address)
  std::string Port;    // decimal; the scheme's default when the URL names none
};

// The package URL for an update base (a URL, or a bare host, or host:port): https when the base
// has no scheme; the path is the base's path without trailing "/" followed by "/downloads/" and
// the platform's package file name; query and fragment dropped; host, port and user information
// kept. The path is escaped as URLs require (spaces and non-ASCII bytes as %XX, existing escapes
// kept). Fails with the URL parser's message for a base it cannot read.
core::Expected<std::string> pluginDownloadURL(std::string_view base);

// The origin of a URL (a bare host counts as https). Fails with the URL parser's message, or
// when the URL has no host.
core::Expected<UpdateOrigin> originOf(std::string_view url);

bool sameOrigin(const UpdateOrigin& a, const UpdateOrigin& b);

// The origin as "scheme://host:port".
std::string originText(const UpdateOrigin& origin);

// Succeeds when the URL's origin is one of `trusted`; otherwise fails with
// "更新包地址不受信任：<scheme://host:port>" (or the parser's message).
core::Status checkTrustedOrigin(std::string_view url, const std::vector<UpdateOrigin>& trusted);

}  // namespace update
