#include "service/request_answer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace service {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

// The service's shape with recording endpoints: what each request reaches, and what comes out.
class RequestAnswerTest : public ::testing::Test {
 protected:
  // Only the update route is limited to script requests. "/" is the catch-all, so an unknown path
  // reaches an endpoint here and does not give 404.
  RequestAnswerTest() {
    router_.handle("/api/health", endpoint("/api/health"));
    router_.handle("/api/update", endpoint("/api/update"), RouteAccess::scriptRequestsOnly);
    router_.handle("/", endpoint("/"));
  }

  // The handler keeps its own copy of the name but points to the fixture, whose reached_ it
  // appends to. It sets a Content-Type so that tests can see where an endpoint's own headers end
  // up.
  Handler endpoint(std::string name) {
    return [this, name](const Request&) {
      reached_.push_back(name);
      Response response;
      response.setHeader("Content-Type", "text/plain");
      response.Body = name;
      return response;
    };
  }

  // Without a Host header the host check passes, so tests that are not about the host leave it
  // out. The port is fixed at 8766, and a Host given by a test must name it to be accepted.
  Outcome answer(std::string method, std::string path, Headers headers = {},
                 const std::string& origins = "*") {
    Request request;
    request.Method = std::move(method);
    request.Path = std::move(path);
    request.Headers = std::move(headers);
    return answerRequest(request, router_, CallerPolicy(8766, originPolicyFrom(origins)));
  }

  Router router_;
  std::vector<std::string> reached_;
};

TEST_F(RequestAnswerTest, TheCrossOriginHeadersStandBeforeTheEndpointsOwn) {
  const Outcome outcome = answer("GET", "/api/health", {{"Host", "127.0.0.1:8766"}});
  ASSERT_TRUE(outcome.answer());
  EXPECT_FALSE(outcome.endsProcess());
  // The comparison covers the order and the full list, so an extra header or a changed position
  // fails too.
  EXPECT_EQ(outcome.answer()->Headers, (Headers{{"Access-Control-Allow-Origin", "*"},
                                                {"Access-Control-Allow-Methods", "GET, OPTIONS"},
                                                {"Access-Control-Allow-Headers", "Content-Type"},
                                                {"Content-Type", "text/plain"}}));
  EXPECT_EQ(reached_, std::vector<std::string>{"/api/health"});
}

TEST_F(RequestAnswerTest, WhoIsRefusedAndWhatIsAnsweredWithoutTheEndpoint) {
  struct answerCase {
    const char* Name;
    std::string Method, Path;
    Headers RequestHeaders;
    std::string Origins;
    int Status;
    bool CrossOriginHeaders;
  };
  const answerCase cases[] = {
      {"foreign Host, before the redirect",
       "GET",
       "//api/health",
       {{"Host", "evil.example:8766"}},
       "*",
       403,
       false},
      {"unclean path", "GET", "/api/./health", {}, "*", 301, true},
      {"undecodable path", "GET", "/api/%zz", {}, "*", 400, true},
      {"unlisted origin",
       "GET",
       "/api/health",
       {{"Origin", "https://evil.example"}},
       "https://hub.example",
       403,
       false},
      {"pre-flight", "OPTIONS", "/api/update", {{"Sec-Fetch-Mode", "no-cors"}}, "*", 204, true},
      {"update from an image",
       "GET",
       "/api/update",
       {{"Sec-Fetch-Mode", "no-cors"}},
       "*",
       403,
       true},
  };
  for (const answerCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const Outcome outcome = answer(c.Method, c.Path, c.RequestHeaders, c.Origins);
    ASSERT_TRUE(outcome.answer());
    EXPECT_EQ(outcome.answer()->Status, c.Status);
    EXPECT_EQ(outcome.answer()->header("Access-Control-Allow-Methods") != nullptr,
              c.CrossOriginHeaders);
  }
  EXPECT_TRUE(reached_.empty());
}

TEST_F(RequestAnswerTest, OnlyGetHeadAndOptionsReachTheEndpoints) {
  // Method names are case-sensitive: "options" is not a pre-flight and "get" is not GET.
  for (const char* method :
       {"POST", "PUT", "DELETE", "PATCH", "CONNECT", "TRACE", "BREW", "get", "options", "Get"}) {
    for (const char* path : {"/api/update", "/api/health", "/nothing", "//api/./update"}) {
      SCOPED_TRACE(std::string(method) + " " + path);
      const Outcome outcome = answer(method, path);
      ASSERT_TRUE(outcome.answer());
      EXPECT_EQ(outcome.answer()->Status, 405);
      EXPECT_EQ(*outcome.answer()->header("Allow"), "GET, HEAD, OPTIONS");
      EXPECT_EQ(*outcome.answer()->header("Access-Control-Allow-Origin"), "*");
      EXPECT_EQ(outcome.answer()->Body,
                "{\"error\":\"本地插件只接受 GET、HEAD 和 OPTIONS 请求。\"}");
    }
  }
  EXPECT_TRUE(reached_.empty());
  // A foreign Host or an unlisted page is refused as such whatever the method.
  EXPECT_EQ(answer("POST", "/api/update", {{"Host", "evil.example:8766"}}).answer()->Status, 403);
  EXPECT_EQ(
      answer("POST", "/api/update", {{"Origin", "https://evil.example"}}, "https://hub.example")
          .answer()
          ->Status,
      403);
  EXPECT_EQ(answer("HEAD", "/api/health").answer()->Body, "/api/health");
  EXPECT_EQ(answer("GET", "/api/health").answer()->Body, "/api/health");
  EXPECT_EQ(answer("OPTIONS", "/api/health").answer()->Status, 204);
}

TEST_F(RequestAnswerTest, OnlyAnAllowedPagesPreflightIsLetThroughToTheLocalNetwork) {
  const std::string hub = "https://hub.example";
  struct preflightCase {
    const char* Name;
    std::string Method;
    Headers RequestHeaders;
    std::string Origins;
    int Status;
    bool AllowsPrivateNetwork;
  };
  const preflightCase cases[] = {
      {"any origin",
       "OPTIONS",
       {{"Origin", hub}, {"Access-Control-Request-Private-Network", "true"}},
       "*",
       204,
       true},
      {"a listed origin",
       "OPTIONS",
       {{"Origin", hub}, {"Access-Control-Request-Private-Network", "true"}},
       hub,
       204,
       true},
      {"an unlisted origin",
       "OPTIONS",
       {{"Origin", "https://evil.example"}, {"Access-Control-Request-Private-Network", "true"}},
       hub,
       403,
       false},
      {"no page", "OPTIONS", {{"Access-Control-Request-Private-Network", "true"}}, "*", 204, false},
      {"not asked", "OPTIONS", {{"Origin", hub}}, "*", 204, false},
      {"asked otherwise",
       "OPTIONS",
       {{"Origin", hub}, {"Access-Control-Request-Private-Network", "false"}},
       "*",
       204,
       false},
      {"not a pre-flight",
       "GET",
       {{"Origin", hub}, {"Access-Control-Request-Private-Network", "true"}},
       "*",
       200,
       false},
  };
  for (const preflightCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const Outcome outcome = answer(c.Method, "/api/scan", c.RequestHeaders, c.Origins);
    ASSERT_TRUE(outcome.answer());
    EXPECT_EQ(outcome.answer()->Status, c.Status);
    const std::string* allows = outcome.answer()->header("Access-Control-Allow-Private-Network");
    EXPECT_EQ(allows != nullptr, c.AllowsPrivateNetwork);
    if (allows) {
      EXPECT_EQ(*allows, "true");
    }
  }
}

TEST_F(RequestAnswerTest, AListedOriginGetsItselfBackWithVary) {
  const Outcome outcome =
      answer("GET", "/nothing", {{"Origin", "https://hub.example"}}, "https://hub.example");
  EXPECT_EQ(*outcome.answer()->header("Access-Control-Allow-Origin"), "https://hub.example");
  EXPECT_EQ(*outcome.answer()->header("Vary"), "Origin");
  EXPECT_EQ(outcome.answer()->Body, "/");
  // Not a browser page (no Origin): served, with no allow-origin header to send.
  EXPECT_EQ(answer("GET", "/nothing", {}, "https://hub.example")
                .answer()
                ->header("Access-Control-Allow-Origin"),
            nullptr);
}

TEST_F(RequestAnswerTest, AnEndpointsOutcomePassesThrough) {
  router_.handle("/api/scan", [](const Request&) { return Outcome::callerGone(); });
  EXPECT_FALSE(answer("GET", "/api/scan").answer());

  Router updating;
  updating.handle("/api/update",
                  [](const Request&) { return Outcome::answerThenEndProcess(Response{}); });
  const Outcome handedOver = answerRequest(Request{"GET", "/api/update", "", {}, {}, {}}, updating,
                                           CallerPolicy(8766, originPolicyFrom("*")));
  EXPECT_TRUE(handedOver.endsProcess());
  EXPECT_EQ(*handedOver.answer()->header("Access-Control-Allow-Origin"), "*");
}

}  // namespace
}  // namespace service
