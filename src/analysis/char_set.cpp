#include "analysis/char_set.h"

#include <array>

namespace analysis {

namespace {

// The byte length of the member of `set` that the text begins with; 0 if none.
size_t leadingMember(std::string_view text, CharSet set) {
  for (std::string_view member : set) {
    if (text.starts_with(member)) return member.size();
  }
  return 0;
}

size_t trailingMember(std::string_view text, CharSet set) {
  for (std::string_view member : set) {
    if (text.ends_with(member)) return member.size();
  }
  return 0;
}

}  // namespace

std::string_view trimChars(std::string_view text, CharSet set) {
  while (size_t length = leadingMember(text, set)) text.remove_prefix(length);
  while (size_t length = trailingMember(text, set)) text.remove_suffix(length);
  return text;
}

std::string deleteChars(std::string_view text, CharSet set) {
  // Only where a byte begins some member is the set looked at; the runs between are copied whole.
  std::array<bool, 256> beginsMember{};
  for (std::string_view member : set) {
    if (!member.empty()) beginsMember[static_cast<unsigned char>(member[0])] = true;
  }
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;  // text before this is in out or deleted
  for (size_t i = 0; i < text.size();) {
    const size_t length =
        beginsMember[static_cast<unsigned char>(text[i])] ? leadingMember(text.substr(i), set) : 0;
    if (length == 0) {
      ++i;
      continue;
    }
    out.append(text.substr(copied, i - copied));
    i += length;
    copied = i;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace analysis
