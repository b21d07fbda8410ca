/*
 * Checks how two configured texts and a built-in base become update settings, and which texts are
 * refused. settingsFrom is the lenient side: a blank base falls back to the built-in one, a blank
 * origin list falls back to the origin of the base in use, and list items it cannot read are
 * skipped. checkSettings is the strict side: it takes the same two texts and answers with an error
 * that names the variable and quotes its value. The two are tested apart, so a rule changed in one
 * has to be weighed against the other.
 */
#include "update/update_settings.h"

#include <gtest/gtest.h>

namespace update {
namespace {

// Keeps the order of the list, so one comparison finds an extra, missing or reordered origin.
// originText writes the port out, which is why the expected texts end in :443 where the setting
// named no port.
std::vector<std::string> originTexts(const UpdateSettings& settings) {
  std::vector<std::string> texts;
  for (const auto& origin : settings.TrustedUpdateOrigins) texts.push_back(originText(origin));
  return texts;
}

TEST(UpdateSettingsTest, DefaultsToTheBuiltInBaseAndItsOriginAlone) {
  const UpdateSettings settings = settingsFrom("", "", "https://updates.example.com");
  EXPECT_EQ(settings.DefaultUpdateBase, "https://updates.example.com");
  EXPECT_EQ(originTexts(settings), std::vector<std::string>{"https://updates.example.com:443"});
}

TEST(UpdateSettingsTest, EnvironmentOverridesEach) {
  const UpdateSettings base =
      settingsFrom("https://mirror.example.org/plugin", "", "https://a.example");
  EXPECT_EQ(base.DefaultUpdateBase, "https://mirror.example.org/plugin");
  EXPECT_EQ(originTexts(base), std::vector<std::string>{"https://mirror.example.org:443"});

  const UpdateSettings origins = settingsFrom(
      "",
      " https://updates.example.com , http://127.0.0.1:9000,,not a url:://, mirror.example.org ",
      "https://a.example");
  EXPECT_EQ(origins.DefaultUpdateBase, "https://a.example");
  EXPECT_EQ(originTexts(origins),
            (std::vector<std::string>{"https://updates.example.com:443", "http://127.0.0.1:9000",
                                      "https://mirror.example.org:443"}));
}

TEST(UpdateSettingsTest, BlankIsTheDefault) {
  const UpdateSettings settings = settingsFrom(" \t", "  ", "https://updates.example.com");
  EXPECT_EQ(settings.DefaultUpdateBase, "https://updates.example.com");
  EXPECT_EQ(originTexts(settings), std::vector<std::string>{"https://updates.example.com:443"});
  // Blank passes because settingsFrom reads it as not set.
  EXPECT_TRUE(checkSettings("", ""));
  EXPECT_TRUE(checkSettings(" ", "\t"));
}

TEST(UpdateSettingsTest, ValuesThatCannotWorkAreRefusedWithTheirVariable) {
  const char* goodBases[] = {"https://updates.example.com", "http://127.0.0.1:9000/plugin/",
                             "https://mirror.example.org/a%20b"};
  for (const char* base : goodBases) EXPECT_TRUE(checkSettings(base, "")) << base;
  EXPECT_TRUE(checkSettings("", "https://updates.example.com, http://127.0.0.1:9000"));

  // A space in front of a good URL is enough for a refusal, although a value of nothing but blanks
  // passes.
  const char* badBases[] = {"updates.example.com",
                            "ftp://updates.example.com",
                            "https://",
                            "https://updates.example.com/a b",
                            " https://updates.example.com",
                            "https://a.example https://b.example",
                            "http://%7f"};  // the host is lost from the package URL
  for (const char* base : badBases) {
    const core::Status refused = checkSettings(base, "");
    ASSERT_FALSE(refused) << base;
    EXPECT_TRUE(
        refused.error().starts_with("LOCAL_PLUGIN_UPDATE_BASE=\"" + std::string(base) + "\": "))
        << refused.error();
  }
  // Origins are held to a narrower form than bases: a base may end in a slash or carry a path, an
  // origin may not. A bare host is refused here even though settingsFrom would read it as https.
  // ", ," is not blank, yet it holds no origin, so it is refused too.
  const char* badOrigins[] = {"https://updates.example.com/",
                              "updates.example.com",
                              "https://a.example https://b.example",
                              "https://a.example/downloads",
                              ", ,",
                              "http://[:]"};
  for (const char* origins : badOrigins) {
    const core::Status refused = checkSettings("", origins);
    ASSERT_FALSE(refused) << origins;
    EXPECT_TRUE(refused.error().starts_with("LOCAL_PLUGIN_TRUSTED_ORIGINS=\"" +
                                            std::string(origins) + "\": "))
        << refused.error();
  }
  // One bad item refuses the whole list. The message quotes the full value first and then the item
  // at fault, so the user can find it in a long list.
  EXPECT_EQ(checkSettings("", "https://ok.example,https://bad.example/").error(),
            "LOCAL_PLUGIN_TRUSTED_ORIGINS=\"https://ok.example,https://bad.example/\": "
            "\"https://bad.example/\" is not an origin; expected comma-separated origins, each "
            "scheme://host[:port] in lower case with no path or trailing slash, e.g. "
            "https://updates.example.com,http://127.0.0.1:9000");
}

}  // namespace
}  // namespace update
