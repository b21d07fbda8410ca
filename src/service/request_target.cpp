#include "service/request_target.h"

#include "text/ascii.h"
#include "text/path_segments.h"

namespace service {

namespace {

// What a "+" stands for: itself in a path, a space in form data.
enum class PlusSign { itself, space };

// Percent-decodes `text` into `out`; false when an escape is malformed (a "%" without two
// hexadecimal digits after it). What that costs is the caller's: a path is refused, a query's
// pair is dropped.
bool percentDecode(std::string_view text, PlusSign plus, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+' && plus == PlusSign::space) {
      out.push_back(' ');
      continue;
    }
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    if (i + 2 >= text.size()) return false;
    const int high = text::hexDigitValue(text[i + 1]);
    const int low = text::hexDigitValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return true;
}

}  // namespace

std::string cleanUrlPath(std::string_view path) {
  // A URL path is always rooted: a ".." at the top stays there.
  std::string clean =
      text::joinSegments("/", text::cleanSegments(path, "/", text::UnmatchedDotDot::dropped), '/');
  if (!path.empty() && path.back() == '/' && clean != "/") clean.push_back('/');
  return clean;
}

bool decodeUrlPath(std::string_view raw, std::string& decoded) {
  return percentDecode(raw, PlusSign::itself, decoded);
}

std::string escapeUrlPath(std::string_view path) {
  std::string out;
  for (char c : path) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (text::isUrlPathCharacter(byte)) {
      out.push_back(c);
    } else {
      text::appendPercentEscape(out, byte);
    }
  }
  return out;
}

std::string firstQueryValue(std::string_view query, std::string_view key) {
  std::string name;
  std::string value;
  while (!query.empty()) {
    size_t end = query.find('&');
    std::string_view pair = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    // A bare ";" once separated pairs; it is refused now, and the pair that holds it with it.
    if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
    size_t equals = pair.find('=');
    if (!percentDecode(pair.substr(0, equals), PlusSign::space, name) || name != key) continue;
    const std::string_view rawValue =
        equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
    if (!percentDecode(rawValue, PlusSign::space, value)) continue;
    return value;
  }
  return {};
}

Response redirectAnswer(const std::string& location) {
  std::string escaped;
  for (char c : location) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&#34;"; break;
      default: escaped.push_back(c);
    }
  }
  Response response;
  response.Status = 301;
  response.setHeader("Location", location);
  response.setHeader("Content-Type", "text/html; charset=utf-8");
  response.Body = "<a href=\"" + escaped + "\">Moved Permanently</a>.\n";
  return response;
}

}  // namespace service
