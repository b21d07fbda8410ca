/*
 * Converts URL paths between raw, decoded, clean and escaped forms. The router decodes first,
 * compares the clean form with the decoded one, and escapes the clean form for its redirect.
 */
#include "service/url_path.h"

#include <vector>

#include "text/ascii.h"

namespace service {

// Keeps a stack of segments: "/a//b/../c/" pushes a and b, drops b, pushes c and gives "/a/c/". A
// ".." with nothing before it is ignored, so the result never climbs above "/".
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
  // Only a final slash counts: "/a/." gives "/a", while "/a/./" gives "/a/". The root is not
  // doubled.
  if (!path.empty() && path.back() == '/' && clean != "/") clean.push_back('/');
  return clean;
}

bool decodeUrlPath(std::string_view raw, std::string& decoded) {
  decoded.clear();
  decoded.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      decoded.push_back(raw[i]);
      continue;
    }
    // Both digits must exist: "%4" fails because 0 + 2 >= 2. On failure decoded keeps the part
    // already written.
    if (i + 2 >= raw.size()) return false;
    const int high = text::hexDigitValue(raw[i + 1]);
    const int low = text::hexDigitValue(raw[i + 2]);
    if (high < 0 || low < 0) return false;
    decoded.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return true;
}

std::string escapeUrlPath(std::string_view path) {
  std::string out;
  for (char c : path) {
    const unsigned char byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                            (byte >= '0' && byte <= '9') ||
                            std::string_view("-._~/!$&'()*+,;=:@").find(c) != std::string_view::npos;
    // "%", "?" and "#" are not in the list, so decoded ones are escaped and stay part of the path.
    if (unreserved) {
      out.push_back(c);
    } else {
      text::appendPercentEscape(out, byte);
    }
  }
  return out;
}

}  // namespace service
