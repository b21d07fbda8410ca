/*
 * Checks which handler a path reaches and which answers the router makes by itself. A lookup
 * yields either a route, whose handler the test then runs, or a finished response: a redirect, a
 * 400 or a 404. Handlers echo their own pattern, so the body tells which route was chosen.
 */
#include "service/router.h"

#include <gtest/gtest.h>

namespace service {
namespace {

// A router whose handlers answer with their own pattern as the body.
Router patternEchoingRouter(bool catchAll = true) {
  Router router;
  for (const char* pattern : {"/api/health", "/api/scan", "/"}) {
    // Without "/" an unmatched path has no route left, which is the only way these tests reach the
    // 404. The string_view compares the text, not the pointers.
    if (!catchAll && std::string_view(pattern) == "/") continue;
    // The pointer is captured by value and refers to a string literal, so it stays valid after the
    // loop and in the returned router.
    router.handle(pattern, [pattern](const Request&) {
      Response response;
      response.Body = pattern;
      return response;
    });
  }
  return router;
}

Request requestFor(std::string path, std::string query = "") {
  Request request;
  request.Method = "GET";
  request.Path = std::move(path);
  request.Query = std::move(query);
  return request;
}

TEST(RouterTest, ExactMatchOrTheCatchAll) {
  const Router router = patternEchoingRouter();
  // "/api/health/" is already clean, so it is not redirected and falls to the catch-all.
  // "/api/%68ealth" matches because it is decoded first.
  const std::pair<std::string, std::string> routed[] = {
      {"/api/health", "/api/health"}, {"/api/scan", "/api/scan"}, {"/API/health", "/"},
      {"/api/health/", "/"},          {"/api/scan/x", "/"},       {"/api/%68ealth", "/api/health"},
  };
  for (const auto& [path, pattern] : routed) {
    const Request request = requestFor(path);
    auto found = router.find(request);
    ASSERT_TRUE(std::holds_alternative<const Route*>(found)) << path;
    const Outcome outcome = std::get<const Route*>(found)->Handle(request);
    EXPECT_EQ(outcome.answer()->Body, pattern) << path;
  }
}

TEST(RouterTest, AnswersItselfForUncleanUndecodableAndUnknownPaths) {
  const Router router = patternEchoingRouter();
  auto own = [&](const Router& r, std::string path, std::string query = "") {
    auto found = r.find(requestFor(std::move(path), std::move(query)));
    EXPECT_TRUE(std::holds_alternative<Response>(found));
    // EXPECT_TRUE does not stop the test, so the alternative is checked again before std::get,
    // which would throw on a route.
    return std::holds_alternative<Response>(found) ? std::get<Response>(found) : Response{};
  };
  const Response redirect = own(router, "/api/./health", "a=1");
  EXPECT_EQ(redirect.Status, 301);
  EXPECT_EQ(*redirect.header("Location"), "/api/health?a=1");
  EXPECT_EQ(redirect.Body, "<a href=\"/api/health?a=1\">Moved Permanently</a>.\n");
  // In the path "<" and ">" become percent escapes while "&" stays and is then HTML-escaped to
  // "&amp;". The query is not percent-escaped, so its quote appears as "&#34;".
  EXPECT_EQ(own(router, "//a<&>/", "q=\"").Body,
            "<a href=\"/a%3C&amp;%3E/?q=&#34;\">Moved Permanently</a>.\n");

  const Response undecodable = own(router, "/api/%zz");
  EXPECT_EQ(undecodable.Status, 400);
  EXPECT_EQ(undecodable.Body, "{\"error\":\"Bad Request\"}");

  const Response unknown = own(patternEchoingRouter(false), "/nothing");
  EXPECT_EQ(unknown.Status, 404);
  EXPECT_EQ(unknown.Body, "{\"error\":\"Not Found\"}");
}

}  // namespace
}  // namespace service
