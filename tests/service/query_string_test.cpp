#include "service/query_string.h"

#include <gtest/gtest.h>

namespace service {
namespace {

TEST(QueryStringTest, FirstValueOfAKeyDecodedAsFormData) {
  struct Case {
    std::string Query;
    std::string Path;
  };
  const Case cases[] = {
      {"", ""},
      {"path=C%3A%5Ca+b", "C:\\a b"},
      {"path=%E5%B0%8F%E8%AF%B4", "小说"},
      {"path=a&path=b", "a"},
      {"x=1&path=%20%20", "  "},
      {"path", ""},
      {"Path=a", ""},                          // the name is case-sensitive
      {"path=a;b", ""},                        // a bare ";" drops the pair
      {"path=a;b&path=c", "c"},
      {"x=1;y&path=d", "d"},                   // ... and only that pair
      {"path=%zz&path=e", "e"},                // a bad escape drops the pair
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
