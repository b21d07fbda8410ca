// The three settings read at start on any text: the allowed origins, the trusted update origins
// and the update base. Every input is tried as each of them.
//
// Properties: a value that the start-up check accepts gives the same answer when its answer is
// written out and read again:
// - the allowed origins: the policy ("*", or the list) written as the setting is accepted and
//   gives the same policy;
// - the trusted origins: the origins written as a browser writes them (no default port) are
//   accepted and give the same origins, in order;
// - the update base: it is kept as written, its package URL can be made, the origin trusted
//   without a trusted-origins setting is the base's own, and the package URL lies on it (so that
//   a base the check accepts can be updated from).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "service/caller_policy.h"
#include "update/package_url.h"
#include "update/update_settings.h"

namespace {

constexpr std::string_view builtInBase = "https://updates.example.com";

std::string joined(const std::vector<std::string>& entries) {
  std::string out;
  for (const std::string& entry : entries) out += (out.empty() ? "" : ",") + entry;
  return out;
}

void checkAllowedOrigins(std::string_view value) {
  if (!service::checkAllowedOriginsSetting(value)) return;
  const service::OriginPolicy policy = service::originPolicyFrom(value);
  const std::string written = policy.AnyOrigin ? "*" : joined(policy.Origins);
  FUZZ_CHECK(service::checkAllowedOriginsSetting(written).ok());
  const service::OriginPolicy again = service::originPolicyFrom(written);
  FUZZ_CHECK(again.AnyOrigin == policy.AnyOrigin);
  FUZZ_CHECK(again.Origins == policy.Origins);
}

// "scheme://host", with ":port" unless it is the scheme's default.
std::string browserForm(const update::UpdateOrigin& origin) {
  const bool defaultPort = (origin.Scheme == "https" && origin.Port == "443") ||
                           (origin.Scheme == "http" && origin.Port == "80");
  return origin.Scheme + "://" + origin.Host + (defaultPort ? "" : ":" + origin.Port);
}

void checkTrustedOrigins(std::string_view value) {
  if (!update::checkSettings("", value)) return;
  const auto origins = update::settingsFrom("", value, builtInBase).TrustedUpdateOrigins;
  std::vector<std::string> forms;
  for (const update::UpdateOrigin& origin : origins) forms.push_back(browserForm(origin));
  const std::string written = joined(forms);
  FUZZ_CHECK(update::checkSettings("", written).ok());
  const auto again = update::settingsFrom("", written, builtInBase).TrustedUpdateOrigins;
  FUZZ_CHECK(again.size() == origins.size());
  for (size_t i = 0; i < origins.size(); ++i) FUZZ_CHECK(update::sameOrigin(again[i], origins[i]));
}

void checkUpdateBase(std::string_view value) {
  if (!update::checkSettings(value, "")) return;
  const update::UpdateSettings settings = update::settingsFrom(value, "", builtInBase);
  const std::string_view base = settings.DefaultUpdateBase;
  if (base == builtInBase) return;  // a blank value: the built-in base
  FUZZ_CHECK(base == value);
  const auto url = update::pluginDownloadURL(base);
  const auto origin = update::originOf(base);
  FUZZ_CHECK(url.ok() && origin.ok());
  FUZZ_CHECK(settings.TrustedUpdateOrigins.size() == 1);
  FUZZ_CHECK(update::sameOrigin(settings.TrustedUpdateOrigins[0], *origin));
  FUZZ_CHECK(update::checkTrustedOrigin(*url, settings.TrustedUpdateOrigins).ok());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  checkAllowedOrigins(value);
  checkTrustedOrigins(value);
  checkUpdateBase(value);
  return 0;
}
