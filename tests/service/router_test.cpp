#include "service/router.h"

#include <gtest/gtest.h>

#include "service/cors.h"

namespace service {
namespace {

TEST(RouterTest, CleanUrlPath) {
  const std::pair<std::string, std::string> cases[] = {
      {"/", "/"},
      {"/api/health", "/api/health"},
      {"/api/health/", "/api/health/"},
      {"//api//health", "/api/health"},
      {"/api/./health", "/api/health"},
      {"/api/x/../health", "/api/health"},
      {"/../..", "/"},
      {"/a/b/..", "/a"},
      {"/a/b/../", "/a/"},
      {"/a/.", "/a"},
      {"/./", "/"},
  };
  for (const auto& [path, clean] : cases) EXPECT_EQ(cleanUrlPath(path), clean) << path;
}

struct RecordingRouter {
  std::vector<std::string> calls;
  Router router;
  RecordingRouter() {
    for (const char* pattern : {"/api/health", "/api/scan", "/"}) {
      router.handle(pattern, withCORS([this, pattern](Response& response, const Request&) {
        calls.push_back(pattern);
        response.status = 200;
      }));
    }
  }
  Response serve(std::string method, std::string path, std::string query = "") {
    Request request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.query = std::move(query);
    Response response;
    router.serve(response, request);
    return response;
  }
};

TEST(RouterTest, ExactMatchCatchAllAndRedirect) {
  const std::pair<std::string, std::string> routed[] = {
      {"/api/health", "/api/health"}, {"/api/scan", "/api/scan"},   {"/API/health", "/"},
      {"/api/health/", "/"},          {"/api/scan/x", "/"},         {"/api/%68ealth", "/api/health"},
  };
  for (const auto& [path, pattern] : routed) {
    RecordingRouter fixture;
    Response response = fixture.serve("GET", path);
    ASSERT_EQ(fixture.calls.size(), 1u) << path;
    EXPECT_EQ(fixture.calls[0], pattern) << path;
    EXPECT_NE(response.header("Access-Control-Allow-Origin"), nullptr);
  }

  RecordingRouter fixture;
  Response redirect = fixture.serve("GET", "/api/./health", "a=1");
  EXPECT_TRUE(fixture.calls.empty());
  EXPECT_EQ(redirect.status, 301);
  EXPECT_EQ(*redirect.header("Location"), "/api/health?a=1");
  EXPECT_EQ(redirect.header("Access-Control-Allow-Origin"), nullptr);
}

TEST(RouterTest, PreflightIsAnsweredWithoutTheHandler) {
  RecordingRouter fixture;
  Response preflight = fixture.serve("OPTIONS", "/api/scan");
  EXPECT_TRUE(fixture.calls.empty());
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(*preflight.header("Access-Control-Allow-Methods"), "GET, OPTIONS");
  EXPECT_EQ(*preflight.header("Access-Control-Allow-Headers"), "Content-Type");

  fixture.serve("options", "/api/scan");
  EXPECT_EQ(fixture.calls, std::vector<std::string>{"/api/scan"});
}

}  // namespace
}  // namespace service
