#include "service/port_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace service {
namespace {

TEST(PortNumberTest, DecimalZeroTo65535WithLeadingZeros) {
  struct Case {
    std::string_view Text;
    std::optional<std::uint16_t> Port;
  };
  const Case cases[] = {
      {"0", 0},
      {"8766", 8766},
      {"65535", 65535},
      {"09100", 9100},
      {"000000080", 80},
      {"00000", 0},
      {"", std::nullopt},
      {"65536", std::nullopt},
      {"99999", std::nullopt},
      {"123456", std::nullopt},
      {"+80", std::nullopt},
      {"-1", std::nullopt},
      {" 80", std::nullopt},
      {"80 ", std::nullopt},
      {"http", std::nullopt},
      {"0x50", std::nullopt},
      {"８０", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parsePortNumber(c.Text), c.Port) << "text: " << c.Text;
}

}  // namespace
}  // namespace service
