// Bytes shown as upper-case hexadecimal pairs separated by spaces ("E4 B8 AD"), so that a failed
// comparison of binary text is readable.
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

inline std::string hex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char byte : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0xF]);
  }
  return out;
}

}  // namespace testsupport
