#include "service/expand_path.h"

#include "platform/paths.h"
#include "platform/process.h"

namespace service {

core::Expected<std::string> expandPath(const std::string& text) {
  // Paths copied from Explorer or a shell come wrapped in quotes of either kind.
  size_t begin = text.find_first_not_of("\"'");
  size_t end = text.find_last_not_of("\"'");
  std::string path =
      begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);

  if (path.starts_with("~")) {
    const std::string home = platform::environmentValue(platform::homeVariable);
    if (home.empty()) return core::fail(platform::homeUndefinedText);
    if (path == "~") {
      path = home;
    } else if (platform::startsWithHomeSeparator(path)) {
      // The join cleans, and its ".." could remove an element holding a NUL unseen ("~/\0/../x"):
      // such a text fails, as every text holding a NUL does.
      if (path.find('\0') != std::string::npos) return platform::absoluteCleanPath(path);
      path = platform::joinPaths(home, path.substr(2));
    }
    // Any other "~..." form (~user, ~小说) is a plain name and stays.
  }
  return platform::absoluteCleanPath(path);
}

}  // namespace service
