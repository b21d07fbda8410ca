#include "platform/windows_path_clean.h"

#include <vector>

namespace platform {

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The length of the volume at the start of the path: "C:" (2), "\\server\share" (up to the
// separator after the share), or 0.
size_t volumeLength(std::string_view path) {
  if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':') return 2;
  // UNC: two separators, a server name, a separator, a share name.
  if (path.size() >= 5 && isSeparator(path[0]) && isSeparator(path[1]) && !isSeparator(path[2])) {
    size_t server = 2;
    while (server < path.size() && !isSeparator(path[server])) ++server;
    if (server >= path.size()) return 0;
    size_t share = server + 1;
    if (share >= path.size() || isSeparator(path[share])) return 0;
    while (share < path.size() && !isSeparator(path[share])) ++share;
    return share;
  }
  return 0;
}

}  // namespace

std::string cleanWindowsPath(std::string_view path) {
  const size_t volume = volumeLength(path);
  std::string out(path.substr(0, volume));
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  std::string_view rest = path.substr(volume);
  const bool rooted = !rest.empty() && isSeparator(rest.front());
  const bool unc = volume > 2;

  // Elements that survive; leading ".." elements of a relative path stay as they are.
  std::vector<std::string_view> elements;
  size_t keptDotDots = 0;
  size_t i = 0;
  while (i < rest.size()) {
    if (isSeparator(rest[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < rest.size() && !isSeparator(rest[end])) ++end;
    std::string_view element = rest.substr(i, end - i);
    i = end;
    if (element == ".") continue;
    if (element == "..") {
      if (elements.size() > keptDotDots) {
        elements.pop_back();
      } else if (!rooted && !unc) {
        elements.push_back(element);
        ++keptDotDots;
      }
      continue;
    }
    elements.push_back(element);
  }

  if (rooted || (unc && !elements.empty())) out += '\\';
  for (size_t k = 0; k < elements.size(); ++k) {
    if (k > 0) out += '\\';
    out.append(elements[k]);
  }
  if (!rooted && elements.empty() && !unc) out += '.';
  return out;
}

}  // namespace platform
