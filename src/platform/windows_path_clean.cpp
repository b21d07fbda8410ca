#include "platform/windows_path_clean.h"

#include <utility>
#include <vector>

#include "text/path_segments.h"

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

  // Leading ".." elements of a relative path stay as they are; at a root or a share they go.
  const std::vector<std::string_view> elements = text::cleanSegments(
      rest, "/\\", rooted || unc ? text::UnmatchedDotDot::dropped : text::UnmatchedDotDot::kept);

  if (rooted || (unc && !elements.empty())) out += '\\';
  out = text::joinSegments(std::move(out), elements, '\\');
  if (!rooted && elements.empty() && !unc) out += '.';
  // A relative path whose first element holds a colon after one letter (".\a:b") would read as
  // a drive once the "." before it went: it keeps that ".".
  if (volume == 0 && !rooted && out.size() >= 2 && isAsciiLetter(out[0]) && out[1] == ':') {
    out.insert(0, ".\\");
  }
  return out;
}

}  // namespace platform
