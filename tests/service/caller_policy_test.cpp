#include "service/caller_policy.h"

#include <gtest/gtest.h>

namespace service {
namespace {

TEST(CallerPolicyTest, LocalHostNamesWithTheListeningPort) {
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1:8766", true},
      {"localhost:8766", true},
      {"LocalHost:8766", true},
      {"[::1]:8766", true},
      {"127.0.0.1:8767", false},
      {"127.0.0.1", false},
      {"localhost:", false},
      {"evil.example:8766", false},
      {"127.0.0.1.evil:8766", false},
      {"[::1]", false},
      {"", false},
      {"127.0.0.2:8766", false},
      {"localhost:8766:8766", false},
      // The port is a number: leading zeros name the same port; signs, spaces and text do not.
      {"127.0.0.1:08766", true},
      {"localhost:0000008766", true},
      {"127.0.0.1:+8766", false},
      {"127.0.0.1: 8766", false},
      {"127.0.0.1:8766 ", false},
      {"127.0.0.1:74302", false},
      {"127.0.0.1:0x223e", false},
  };
  for (const auto& [host, local] : cases) EXPECT_EQ(isLocalHost(host, 8766), local) << host;
  EXPECT_TRUE(isLocalHost("localhost", 80));
  EXPECT_TRUE(isLocalHost("[::1]", 80));
  EXPECT_TRUE(isLocalHost("127.0.0.1:09100", 9100));
}

TEST(CallerPolicyTest, AllowedOrigins) {
  EXPECT_TRUE(originPolicyFrom("").AnyOrigin);
  EXPECT_TRUE(originPolicyFrom(" * ").AnyOrigin);
  OriginPolicy policy = originPolicyFrom(" https://hub.example , ,http://127.0.0.1:3000");
  ASSERT_FALSE(policy.AnyOrigin);
  EXPECT_EQ(policy.Origins,
            (std::vector<std::string>{"https://hub.example", "http://127.0.0.1:3000"}));

  auto valueFor = [&](const OriginPolicy& p, const char* origin) {
    Request request;
    if (origin) request.Headers.emplace_back("Origin", origin);
    return allowOriginValue(p, request);
  };
  EXPECT_EQ(valueFor(originPolicyFrom("*"), "https://any.example"), "*");
  EXPECT_EQ(valueFor(policy, "https://hub.example"), "https://hub.example");
  EXPECT_EQ(valueFor(policy, "https://HUB.example"), std::nullopt);  // exact origins
  EXPECT_EQ(valueFor(policy, "null"), std::nullopt);
  EXPECT_EQ(valueFor(policy, nullptr), "");  // not a browser: no header to send
}

// The first argument is the environment's value and the second the built-in one. Spaces and tabs
// alone count as blank; any other text replaces the built-in value whole, and the two lists are
// not merged.
TEST(CallerPolicyTest, TheEnvironmentOverridesTheBuiltInOriginsUnlessBlank) {
  const char* hub = "https://hub.example";
  EXPECT_EQ(allowedOriginsSetting("", hub), hub);
  EXPECT_EQ(allowedOriginsSetting(" \t", hub), hub);
  EXPECT_EQ(allowedOriginsSetting("*", hub), "*");  // the user opens a hub release to every page
  EXPECT_EQ(allowedOriginsSetting("http://127.0.0.1:3000", "*"), "http://127.0.0.1:3000");
}

TEST(CallerPolicyTest, AnAllowedOriginsSettingThatCannotWorkIsRefused) {
  for (const char* setting :
       {"", " ", "*", " * ", "https://hub.example", "https://hub.example, http://127.0.0.1:3000"}) {
    EXPECT_TRUE(checkAllowedOriginsSetting(setting)) << setting;
  }
  for (const char* setting : {"https://hub.example/", "hub.example", "https://hub.example/app",
                              "https://hub.example http://127.0.0.1:3000", "*,https://hub.example",
                              "https://HUB.example", "null", ",", " , ,"}) {
    const core::Status refused = checkAllowedOriginsSetting(setting);
    ASSERT_FALSE(refused) << setting;
    EXPECT_TRUE(refused.error().starts_with("LOCAL_PLUGIN_ALLOWED_ORIGINS=\"" +
                                            std::string(setting) + "\": "))
        << refused.error();
  }
  EXPECT_EQ(
      checkAllowedOriginsSetting("https://hub.example/").error(),
      "LOCAL_PLUGIN_ALLOWED_ORIGINS=\"https://hub.example/\": \"https://hub.example/\" is not "
      "an origin; expected * or comma-separated origins, each scheme://host[:port] in lower "
      "case with no path or trailing slash, e.g. https://hub.example,http://127.0.0.1:3000");
}

TEST(CallerPolicyTest, ScriptRequestsAreThoseTheBrowserDoesNotMarkOtherwise) {
  const std::pair<const char*, bool> cases[] = {
      {nullptr, true},     {"cors", true},         {"no-cors", false},
      {"navigate", false}, {"same-origin", false},
  };
  for (const auto& [mode, script] : cases) {
    Request request;
    if (mode) request.Headers.emplace_back("sec-fetch-mode", mode);
    EXPECT_EQ(isScriptRequest(request), script) << (mode ? mode : "absent");
  }
}

TEST(CallerPolicyTest, RefusesAForeignHostWithTheErrorObject) {
  const CallerPolicy policy(8766, originPolicyFrom("*"));
  auto hostOf = [&](const char* host) {
    Request request;
    if (host) request.Headers.emplace_back("host", host);
    return policy.refuseHost(request);
  };
  EXPECT_FALSE(hostOf(nullptr));  // HTTP/1.0 without a Host: not a browser page
  EXPECT_FALSE(hostOf("localhost:8766"));
  const std::optional<Response> refusal = hostOf("evil.example:8766");
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->Status, 403);
  EXPECT_EQ(refusal->Body, "{\"error\":\"本地插件只接受发往本机地址的请求。\"}");
}

// Once the target names an authority, the Host header no longer counts in either direction: a
// local Host does not rescue a foreign authority, and in the last case a foreign Host does not
// spoil a local one. An empty authority is still a present one, so it is refused and does not fall
// back to Host.
TEST(CallerPolicyTest, AnAbsoluteFormTargetIsJudgedByItsAuthorityNotItsHost) {
  const CallerPolicy policy(8766, originPolicyFrom("*"));
  auto refused = [&](const char* authority, const char* host) {
    Request request;
    request.TargetAuthority = authority;
    request.Headers.emplace_back("Host", host);
    return policy.refuseHost(request).has_value();
  };
  EXPECT_TRUE(refused("evil.example", "127.0.0.1:8766"));
  EXPECT_TRUE(refused("evil.example:8766", "localhost:8766"));
  EXPECT_TRUE(refused("", "127.0.0.1:8766"));  // "http:///api/health" names no host
  EXPECT_TRUE(refused("me@127.0.0.1:8766", "127.0.0.1:8766"));
  EXPECT_FALSE(refused("127.0.0.1:8766", "evil.example"));
}

}  // namespace
}  // namespace service
