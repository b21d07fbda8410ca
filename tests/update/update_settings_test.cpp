#include "update/update_settings.h"

#include <gtest/gtest.h>

namespace update {
namespace {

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
  const UpdateSettings base = settingsFrom("https://mirror.example.org/plugin", "", "https://a.example");
  EXPECT_EQ(base.DefaultUpdateBase, "https://mirror.example.org/plugin");
  EXPECT_EQ(originTexts(base), std::vector<std::string>{"https://mirror.example.org:443"});

  const UpdateSettings origins = settingsFrom(
      "", " https://updates.example.com , http://127.0.0.1:9000,,not a url:://, mirror.example.org ",
      "https://a.example");
  EXPECT_EQ(origins.DefaultUpdateBase, "https://a.example");
  EXPECT_EQ(originTexts(origins),
            (std::vector<std::string>{"https://updates.example.com:443", "http://127.0.0.1:9000",
                                      "https://mirror.example.org:443"}));
}

}  // namespace
}  // namespace update
