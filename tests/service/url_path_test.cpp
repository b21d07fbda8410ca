/*
 * Pins three steps on URL paths: decoding percent escapes, resolving dots and repeated slashes,
 * and escaping again for a location. Decoding reports a broken escape by returning false, and it
 * must undo what escaping did.
 */
#include "service/url_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace service {
namespace {

TEST(UrlPathTest, CleanForm) {
  // A trailing slash survives cleaning, but a final dot segment leaves none: /a/b/../ gives /a/
  // while /a/b/.. gives /a. Going above the root stays at /.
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

TEST(UrlPathTest, DecodesEscapesAndRefusesBrokenOnes) {
  const std::pair<std::string, std::string> decoded[] = {
      {"/api/%68ealth", "/api/health"},
      {"/%E4%B8%AD", "/中"},
      {"/a%2fb", "/a/b"},         // an escaped slash is a slash once decoded
      {"/%00", std::string("/\0", 2)},
      {"/a+b", "/a+b"},           // "+" is a space only in a query
  };
  for (const auto& [raw, expected] : decoded) {
    std::string out;
    EXPECT_TRUE(decodeUrlPath(raw, out)) << raw;
    EXPECT_EQ(out, expected) << raw;
  }
  // In /%%41 the first % is followed by %4, which is no hex pair, so the valid %41 after it does
  // not help.
  for (const char* broken : {"/%", "/%4", "/%G0", "/a%zz", "/%%41"}) {
    std::string out;
    EXPECT_FALSE(decodeUrlPath(broken, out)) << broken;
  }
}

TEST(UrlPathTest, EscapesForALocationAndRoundTrips) {
  EXPECT_EQ(escapeUrlPath("/api/health"), "/api/health");
  EXPECT_EQ(escapeUrlPath("/a b/中"), "/a%20b/%E4%B8%AD");
  EXPECT_EQ(escapeUrlPath("/<x>\"?#%"), "/%3Cx%3E%22%3F%23%25");
  const std::vector<std::string> paths{"/a b", "/中/文", "/%25?#", std::string("/\x01\xff", 3)};
  // The path /%25?# becomes /%2525%3F%23 and decodes to itself; were % left alone, it would come
  // back as /%?#.
  for (const std::string& path : paths) {
    std::string back;
    ASSERT_TRUE(decodeUrlPath(escapeUrlPath(path), back));
    EXPECT_EQ(back, path);
  }
}

}  // namespace
}  // namespace service
