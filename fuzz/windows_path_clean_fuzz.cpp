// The Windows path clean on any text.
//
// Properties: cleaning a clean path changes nothing; "/" and "\" are the same separator, so
// writing every "/" as "\" first gives the same answer; the answer is never empty and holds no
// "/", and no "." element but a share's name, which is kept as written, and the "." that keeps
// a relative path from reading as one on a drive.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/windows_path_clean.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path(reinterpret_cast<const char*>(data), size);
  const std::string clean = platform::cleanWindowsPath(path);
  FUZZ_CHECK(platform::cleanWindowsPath(clean) == clean);

  std::string backslashed = path;
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  FUZZ_CHECK(platform::cleanWindowsPath(backslashed) == clean);

  FUZZ_CHECK(!clean.empty());
  FUZZ_CHECK(clean.find('/') == std::string::npos);
  // A share's name is kept as written (even "."); past a volume no element is ".", but the one
  // that keeps a relative path's first element from reading as a drive (".\\a:").
  const bool keptDot = clean.size() >= 4 && clean.starts_with(".\\") && clean[3] == ':';
  if (!clean.starts_with("\\\\")) {
    const std::string bounded = "\\" + clean.substr(keptDot ? 2 : 0) + "\\";
    FUZZ_CHECK(bounded.find("\\.\\") == std::string::npos || clean == ".");
  }
  return 0;
}
