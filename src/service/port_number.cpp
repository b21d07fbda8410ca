/*
 * Turns decimal text into a port number, or nullopt, in one pass over its digits.
 */
#include "service/port_number.h"

namespace service {

std::optional<std::uint16_t> parsePortNumber(std::string_view text) {
  while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
  // Five digits cap value at 99999, so the loop cannot overflow.
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace service
