/*
 * Finds and sets headers by a linear scan that ignores ASCII letter case and stops at the first
 * match.
 */
#include "service/http_exchange.h"

#include <algorithm>

#include "text/ascii.h"

namespace service {

using text::equalsIgnoringAsciiCase;

// An absent header and one sent empty both give an empty string; hasHeader tells them apart.
std::string Request::header(std::string_view name) const {
  for (const auto& [key, value] : Headers) {
    if (equalsIgnoringAsciiCase(key, name)) return value;
  }
  return {};
}

bool Request::hasHeader(std::string_view name) const {
  return std::any_of(Headers.begin(), Headers.end(),
                     [&](const auto& field) { return equalsIgnoringAsciiCase(field.first, name); });
}

void Response::setHeader(std::string_view name, std::string value) {
  for (auto& [key, existing] : Headers) {
    if (equalsIgnoringAsciiCase(key, name)) {
      existing = std::move(value);
      return;
    }
  }
  Headers.emplace_back(std::string(name), std::move(value));
}

// The pointer aims into Headers, so a later setHeader that appends may invalidate it.
const std::string* Response::header(std::string_view name) const {
  for (const auto& [key, value] : Headers) {
    if (equalsIgnoringAsciiCase(key, name)) return &value;
  }
  return nullptr;
}

}  // namespace service
