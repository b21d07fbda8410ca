// The one rule for a port number written as text, used for the listener's port and for the port
// of a Host header: the decimal text of 0 to 65535, leading zeros allowed ("09100" is 9100);
// nothing else is accepted (no spaces, no signs, no names, no empty text).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace service {

// The port the text names, or nullopt when it is not one.
std::optional<std::uint16_t> parsePortNumber(std::string_view text);

}  // namespace service
