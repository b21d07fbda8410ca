/*
 * Checks the functions that turn the target of an HTTP request into usable text, mostly through
 * tables of inputs and expected results. Paths are normalised, decoded and escaped again; a query
 * yields one form-decoded value. Escaping and decoding are also checked against each other, since
 * a path must survive the round trip unchanged.
 */
#include "service/request_target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace service {
namespace {

TEST(RequestTargetTest, PathCleanForm) {
  // A trailing slash survives only if the input itself ends in one: "/a/b/.." gives "/a", but
  // "/a/b/../" gives "/a/". Climbing stops at the root.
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

TEST(RequestTargetTest, DecodesPathEscapesAndRefusesBrokenOnes) {
  // The NUL row needs its explicit length of 2, because a plain literal would end at the NUL.
  const std::pair<std::string, std::string> decoded[] = {
      {"/api/%68ealth", "/api/health"},
      {"/%E4%B8%AD", "/中"},
      {"/a%2fb", "/a/b"},  // an escaped slash is a slash once decoded
      {"/%00", std::string("/\0", 2)},
      {"/a+b", "/a+b"},  // "+" is a space only in a query
  };
  for (const auto& [raw, expected] : decoded) {
    std::string out;
    EXPECT_TRUE(decodeUrlPath(raw, out)) << raw;
    EXPECT_EQ(out, expected) << raw;
  }
  // In "/%%41" the first "%" is followed by "%", no hex digit, so the valid "%41" after it does
  // not help.
  for (const char* broken : {"/%", "/%4", "/%G0", "/a%zz", "/%%41"}) {
    std::string out;
    EXPECT_FALSE(decodeUrlPath(broken, out)) << broken;
  }
}

TEST(RequestTargetTest, EscapesAPathForALocationAndRoundTrips) {
  EXPECT_EQ(escapeUrlPath("/api/health"), "/api/health");
  EXPECT_EQ(escapeUrlPath("/a b/中"), "/a%20b/%E4%B8%AD");
  EXPECT_EQ(escapeUrlPath("/<x>\"?#%"), "/%3Cx%3E%22%3F%23%25");
  // "/%25?#" is literal text here: its "%" must itself be escaped, or decoding would return
  // "/%?#". The last path has bytes that are not UTF-8.
  const std::vector<std::string> paths{"/a b", "/中/文", "/%25?#", std::string("/\x01\xff", 3)};
  for (const std::string& path : paths) {
    std::string back;
    ASSERT_TRUE(decodeUrlPath(escapeUrlPath(path), back));
    EXPECT_EQ(back, path);
  }
}

TEST(RequestTargetTest, FirstQueryValueOfAKeyDecodedAsFormData) {
  struct Case {
    std::string Query;
    std::string Path;
  };
  // A missing key, an empty value and a dropped pair all give "", so callers cannot tell them
  // apart. Names are decoded before they are compared ("pa%74h" matches), and a pair splits at its
  // first "=".
  const Case cases[] = {
      {"", ""},
      {"path=C%3A%5Ca+b", "C:\\a b"},
      {"path=%E5%B0%8F%E8%AF%B4", "小说"},
      {"path=a&path=b", "a"},
      {"x=1&path=%20%20", "  "},
      {"path", ""},
      {"Path=a", ""},    // the name is case-sensitive
      {"path=a;b", ""},  // a bare ";" drops the pair
      {"path=a;b&path=c", "c"},
      {"x=1;y&path=d", "d"},     // ... and only that pair
      {"path=%zz&path=e", "e"},  // a bad escape drops the pair
      {"path=%4", ""},
      {"path=a%3Bb", "a;b"},
      {"pa%74h=f", "f"},
      {"&&path=g&", "g"},
      {"path=h=i", "h=i"},
  };
  for (const Case& c : cases) EXPECT_EQ(firstQueryValue(c.Query, "path"), c.Path) << c.Query;
}

}  // namespace
}  // namespace service
