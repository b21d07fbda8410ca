// ASCII rules of the wire: letter case that HTTP and file extensions ignore, the hexadecimal
// digits of percent escapes, and the bytes a URL path keeps unescaped. Only ASCII letters fold;
// every other byte stands for itself.
#pragma once

#include <string>
#include <string_view>

namespace text {

constexpr char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// The value of a hexadecimal digit (either case), or -1.
constexpr int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// True for the bytes that stand for themselves in a URL path: the unreserved characters, the
// sub-delimiters, ":", "@" and "/" (a path segment's characters, and the separator).
bool isUrlPathCharacter(unsigned char byte);

// Appends "%XX" (upper-case digits) for the byte.
void appendPercentEscape(std::string& out, unsigned char byte);

}  // namespace text
