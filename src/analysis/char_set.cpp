#include "analysis/char_set.h"

namespace analysis {

namespace {

// The byte length of the member of `set` that the text begins with; 0 if none.
size_t leadingMember(std::string_view text, charSet set) {
  for (std::string_view member : set) {
    if (text.starts_with(member)) return member.size();
  }
  return 0;
}

size_t trailingMember(std::string_view text, charSet set) {
  for (std::string_view member : set) {
    if (text.ends_with(member)) return member.size();
  }
  return 0;
}

}  // namespace

std::string_view trimChars(std::string_view text, charSet set) {
  while (size_t length = leadingMember(text, set)) text.remove_prefix(length);
  while (size_t length = trailingMember(text, set)) text.remove_suffix(length);
  return text;
}

std::string deleteChars(std::string_view text, charSet set) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    size_t length = leadingMember(text, set);
    if (length == 0) {
      out.push_back(text.front());
      length = 1;
    }
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace analysis
