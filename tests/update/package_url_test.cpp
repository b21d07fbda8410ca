#include "update/package_url.h"

#include <gtest/gtest.h>

#include "update/update_system.h"

namespace update {
namespace {

std::string packageAt(const std::string& prefix) {
  return prefix + "/downloads/" + thisUpdateSystem().PackageFileName;
}

TEST(PluginDownloadURLTest, ReplacesThePathAndDropsQueryAndFragment) {
  struct {
    const char* Base;
    std::string Expected;
  } cases[] = {
      {"https://updates.example.com", packageAt("https://updates.example.com")},
      {"https://updates.example.com/", packageAt("https://updates.example.com")},
      {"https://updates.example.com/app//", packageAt("https://updates.example.com/app")},
      {"https://updates.example.com/app?channel=beta#top",
       packageAt("https://updates.example.com/app")},
      {"updates.example.com", packageAt("https://updates.example.com")},
      {"127.0.0.1:9000/mirror/", packageAt("https://127.0.0.1:9000/mirror")},
      {"http://user:secret@127.0.0.1:9000", packageAt("http://user:secret@127.0.0.1:9000")},
      {"HTTPS://Updates.Example.com:8443/A", packageAt("https://Updates.Example.com:8443/A")},
      {"https://h/plug ins/%41/中", packageAt("https://h/plug%20ins/%41/%e4%b8%ad")},
      {"https://h/100%", packageAt("https://h/100%25")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Base);
    auto url = pluginDownloadURL(c.Base);
    ASSERT_TRUE(url.ok()) << url.error();
    EXPECT_EQ(*url, c.Expected);
  }
}

TEST(PluginDownloadURLTest, PassesUpTheParsersMessage) {
  EXPECT_EQ(pluginDownloadURL("https://h:99999").error(),
            "parse URL https://h:99999: Port number was not a decimal number between 0 and 65535");
  EXPECT_FALSE(pluginDownloadURL("https://").ok());
  EXPECT_FALSE(pluginDownloadURL("gopher-nonsense://h").ok());
}

TEST(TrustedOriginTest, ComparesSchemeHostAndPort) {
  const std::vector<UpdateOrigin> trusted = {{"https", "updates.example.com", "443"},
                                             {"http", "127.0.0.1", "9000"}};
  const char* accepted[] = {
      "https://updates.example.com/downloads/p.zip",
      "HTTPS://UPDATES.example.COM:443/x",
      "https://user@updates.example.com/x",
      "http://127.0.0.1:9000/x",
  };
  const char* refused[] = {
      "http://updates.example.com/x",        // scheme
      "https://updates.example.com:8443/x",  // port
      "https://updates.example.com.evil.test/x",
      "https://updates.example.com@evil.test/x",  // user information, not the host
      "http://127.0.0.1/x",                       // default port 80
      "https://127.0.0.1:9000/x",
  };
  for (const char* url : accepted) EXPECT_TRUE(checkTrustedOrigin(url, trusted).ok()) << url;
  for (const char* url : refused) EXPECT_FALSE(checkTrustedOrigin(url, trusted).ok()) << url;
  EXPECT_EQ(checkTrustedOrigin("https://evil.test/x", trusted).error(),
            "更新包地址不受信任：https://evil.test:443");
  EXPECT_FALSE(checkTrustedOrigin("file:///etc/passwd", trusted).ok());
}

}  // namespace
}  // namespace update
