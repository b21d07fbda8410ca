#include "text/ascii.h"

#include <algorithm>

namespace text {

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // Passing both ends makes texts of unequal length compare false.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

bool isUrlPathCharacter(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9') ||
         std::string_view("-._~!$&'()*+,;=:@/").find(static_cast<char>(byte)) !=
             std::string_view::npos;
}

void appendPercentEscape(std::string& out, unsigned char byte) {
  static constexpr char hexDigits[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(hexDigits[byte >> 4]);
  out.push_back(hexDigits[byte & 0xF]);
}

}  // namespace text
