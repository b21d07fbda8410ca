/*
 * Checks the helpers that compare text by ASCII case, read hex digits and write percent escapes,
 * and then those that handle a setting's list of origins. A setting's text is first cut at commas
 * into trimmed entries, an entry can be tested for being an origin exactly as a browser serializes
 * it, and a refused value is quoted in a one-line message. The tests share no state, so they can
 * run in any order.
 */
#include "text/ascii.h"

#include <gtest/gtest.h>

#include "text/setting_list.h"

namespace text {
namespace {

TEST(AsciiTest, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(equalsIgnoringAsciiCase("Content-Type", "content-TYPE"));
  EXPECT_FALSE(equalsIgnoringAsciiCase("Host", "Hosts"));
  EXPECT_FALSE(equalsIgnoringAsciiCase("\xC3\x84", "\xC3\xA4"));  // Ä and ä are not ASCII
  EXPECT_FALSE(equalsIgnoringAsciiCase("@", "`"));                // 0x40 and 0x60 differ by 32
  EXPECT_EQ(asciiLower('Z'), 'z');
  // '[' (0x5B) directly follows 'Z' (0x5A), so a range check one too wide would turn it into '{'.
  EXPECT_EQ(asciiLower('['), '[');
}

TEST(AsciiTest, HexDigitsAndPercentEscapes) {
  const std::pair<char, int> digits[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'F', 15},
                                         {'g', -1}, {'G', -1}, {'%', -1}, {' ', -1}};
  for (const auto& [digit, value] : digits) EXPECT_EQ(hexDigitValue(digit), value) << digit;
  std::string out;
  // Each call appends to the same string. 0x00 must still give two digits, and 0xE4 and 0xFF would
  // be negative in a signed char.
  for (unsigned char byte : {0x00, 0x2F, 0xE4, 0xFF}) appendPercentEscape(out, byte);
  EXPECT_EQ(out, "%00%2F%E4%FF");
}

TEST(SettingListTest, EntriesTrimmedOfUnicodeWhiteSpaceEmptyOnesSkipped) {
  using Entries = std::vector<std::string_view>;
  EXPECT_EQ(settingListEntries(""), Entries{});
  // The commas leave two single spaces and an empty end, which all trim to nothing.
  EXPECT_EQ(settingListEntries(" , ,"), Entries{});
  EXPECT_EQ(settingListEntries(" https://a.example ,\thttp://127.0.0.1:3000,"),
            (Entries{"https://a.example", "http://127.0.0.1:3000"}));
  // An ideographic space, as a Chinese input method types it, is white space too.
  EXPECT_EQ(settingListEntries("\xE3\x80\x80https://hub.example\xE3\x80\x80"),
            Entries{"https://hub.example"});
}

TEST(SettingListTest, OriginsAsABrowserWritesThem) {
  // An accepted text must equal the browser's own spelling: lowercase scheme and host, no path,
  // not even a final slash. Ports run from 1 to 65535 without a leading zero, so 65535 passes
  // while 0, 080 and 65536 fail.
  const std::pair<const char*, bool> cases[] = {
      {"https://hub.example", true},
      {"http://127.0.0.1:3000", true},
      {"http://[::1]:8080", true},
      {"https://a-b.example.com:65535", true},
      {"https://hub.example/", false},
      {"https://hub.example/app", false},
      {"hub.example", false},
      {"//hub.example", false},
      {"ftp://hub.example", false},
      {"HTTPS://hub.example", false},
      {"https://Hub.example", false},
      {"https://hub.example:", false},
      {"https://hub.example:0", false},
      {"https://hub.example:080", false},
      {"https://hub.example:65536", false},
      {"https://user@hub.example", false},
      {"https://hub.example?x", false},
      {"https://hub.example#x", false},
      {"https://hub example", false},
      {"https://", false},
      {"https://[::1", false},
      {"https://[]", false},
      {"https://[::1]x", false},
      {"null", false},
      {"*", false},
      {"", false},
  };
  for (const auto& [text, origin] : cases) EXPECT_EQ(isSerializedOrigin(text), origin) << text;
}

TEST(SettingListTest, ARefusalIsOneLineNamingTheVariableAndTheValue) {
  // The newline comes out as the four characters \x0A, which keeps the message on one line.
  EXPECT_EQ(settingRefusal("NAME", "a\nb\x7F", "why"), "NAME=\"a\\x0Ab\\x7F\": why");
}

}  // namespace
}  // namespace text
