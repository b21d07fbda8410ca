/*
 * Splits a comma-separated setting, tests its entries as web origins and words the line that
 * refuses a bad one. originListRefusal drives the rest: it takes the trimmed views from
 * settingListEntries, passes them to isSerializedOrigin and stops at the first failure, which
 * settingRefusal turns into the message. The entries point into the setting's own storage, while
 * the refusal is a string of its own.
 */
#include "text/setting_list.h"

#include "text/white_space.h"

namespace text {

std::vector<std::string_view> settingListEntries(std::string_view setting) {
  std::vector<std::string_view> entries;
  size_t position = 0;
  while (position <= setting.size()) {
    size_t comma = setting.find(',', position);
    if (comma == std::string_view::npos) comma = setting.size();
    const std::string_view entry =
        trimUnicodeWhiteSpace(setting.substr(position, comma - position));
    if (!entry.empty()) entries.push_back(entry);
    position = comma + 1;
  }
  return entries;
}

bool isSerializedOrigin(std::string_view text) {
  std::string_view rest;
  if (text.starts_with("https://")) {
    rest = text.substr(8);
  } else if (text.starts_with("http://")) {
    rest = text.substr(7);
  } else {
    return false;
  }
  std::string_view host = rest;
  std::string_view port;
  if (rest.starts_with("[")) {
    const size_t close = rest.find(']');
    // A close of 1 means "[]", brackets with no address in them.
    if (close == std::string_view::npos || close == 1) return false;
    for (char c : rest.substr(1, close - 1)) {
      if (!(c == ':' || c == '.' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    host = rest.substr(0, close + 1);
    if (close + 1 < rest.size()) {
      if (rest[close + 1] != ':') return false;
      port = rest.substr(close + 2);
      if (port.empty()) return false;
    }
  } else {
    const size_t colon = rest.find(':');
    if (colon != std::string_view::npos) {
      host = rest.substr(0, colon);
      port = rest.substr(colon + 1);
      if (port.empty()) return false;
    }
    if (host.empty()) return false;
    for (char c : host) {
      if (!(c == '-' || c == '.' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
    }
  }
  if (port.empty()) return true;
  // At most five digits keep the sum below at 99999 or less, so it cannot overflow; refusing a
  // leading zero also refuses port 0.
  if (port.size() > 5 || port.front() == '0') return false;
  unsigned value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= 65535;
}

std::string settingRefusal(std::string_view name, std::string_view value, std::string_view why) {
  static const char hex[] = "0123456789ABCDEF";
  std::string line(name);
  line += "=\"";
  for (char c : value) {
    // Through a signed char, bytes from 0x80 up would compare as less than 0x20 and be escaped;
    // unsigned, they pass unchanged and UTF-8 text stays readable. A line feed becomes \x0A.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      line += "\\x";
      line += hex[byte >> 4];
      line += hex[byte & 0xF];
    } else {
      line += c;
    }
  }
  line += "\": ";
  line += why;
  return line;
}

std::optional<std::string> originListRefusal(std::string_view name, std::string_view value,
                                             std::string_view expected, std::string_view example) {
  const std::vector<std::string_view> entries = settingListEntries(value);
  // Commas alone are not blank, so they would not mean the default: they would list nothing,
  // refusing every page (allowed origins) or every package (trusted origins).
  if (entries.empty() && !trimUnicodeWhiteSpace(value).empty()) {
    return settingRefusal(name, value,
                          "no origin is listed; expected " + std::string(expected) + ", e.g. " +
                              std::string(example));
  }
  for (std::string_view entry : entries) {
    if (isSerializedOrigin(entry)) continue;
    std::string why = "\"";
    why += entry;
    why += "\" is not an origin; expected ";
    why += expected;
    why += ", each scheme://host[:port] in lower case with no path or trailing slash, e.g. ";
    why += example;
    return settingRefusal(name, value, why);
  }
  // A blank value also ends here: it has no entries, so the loop never ran.
  return std::nullopt;
}

}  // namespace text
