#include "service/url_path.h"

#include <vector>

namespace service {

std::string cleanUrlPath(std::string_view path) {
  std::vector<std::string_view> segments;
  size_t position = 0;
  while (position <= path.size()) {
    size_t slash = path.find('/', position);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view segment = path.substr(position, slash - position);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    position = slash + 1;
  }
  std::string clean = "/";
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) clean.push_back('/');
    clean.append(segments[i]);
  }
  if (!path.empty() && path.back() == '/' && clean != "/") clean.push_back('/');
  return clean;
}

bool decodeUrlPath(std::string_view raw, std::string& decoded) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  decoded.clear();
  decoded.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      decoded.push_back(raw[i]);
      continue;
    }
    if (i + 2 >= raw.size() || hex(raw[i + 1]) < 0 || hex(raw[i + 2]) < 0) return false;
    decoded.push_back(static_cast<char>(hex(raw[i + 1]) * 16 + hex(raw[i + 2])));
    i += 2;
  }
  return true;
}

std::string escapeUrlPath(std::string_view path) {
  static constexpr char hexDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : path) {
    unsigned char byte = static_cast<unsigned char>(c);
    bool unreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                      (byte >= '0' && byte <= '9') || std::string_view("-._~/!$&'()*+,;=:@").find(c) !=
                                                          std::string_view::npos;
    if (unreserved) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(hexDigits[byte >> 4]);
      out.push_back(hexDigits[byte & 0xF]);
    }
  }
  return out;
}

}  // namespace service
