#include "text/setting_list.h"

#include "text/white_space.h"

namespace text {

std::vector<std::string_view> settingListEntries(std::string_view setting) {
  std::vector<std::string_view> entries;
  size_t position = 0;
  while (position <= setting.size()) {
    size_t comma = setting.find(',', position);
    if (comma == std::string_view::npos) comma = setting.size();
    const std::string_view entry = trimUnicodeWhiteSpace(setting.substr(position, comma - position));
    if (!entry.empty()) entries.push_back(entry);
    position = comma + 1;
  }
  return entries;
}

}  // namespace text
