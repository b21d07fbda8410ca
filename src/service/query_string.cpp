#include "service/query_string.h"

#include <optional>

#include "text/ascii.h"

namespace service {

namespace {

// Form decoding of one key or value; nullopt when a percent escape is malformed.
std::optional<std::string> formDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = text::hexDigitValue(text[i + 1]);
      const int low = text::hexDigitValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::string firstQueryValue(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    size_t end = query.find('&');
    std::string_view pair = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    // A bare ";" once separated pairs; it is refused now, and the pair that holds it with it.
    if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
    size_t equals = pair.find('=');
    std::optional<std::string> name = formDecode(pair.substr(0, equals));
    if (!name || *name != key) continue;
    std::optional<std::string> value =
        formDecode(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
    if (!value) continue;
    return *value;
  }
  return {};
}

}  // namespace service
