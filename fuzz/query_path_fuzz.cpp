// The scan request's path on any bytes: the query string of a request, the value decoded from it,
// and the folder path made from that value.
//
// Properties: a value written with every byte percent-escaped decodes back to the same bytes, even
// behind a pair that is dropped for a bad escape or a ";"; the expanded path exists exactly when
// the text holds no NUL and is then absolute and clean: one leading "/", no empty, "." or ".."
// element, no trailing "/" except for the root.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "service/expand_path.h"
#include "service/request_target.h"

namespace {

std::string percentEscaped(std::string_view bytes) {
  static constexpr char hexDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char byte : bytes) {
    out += '%';
    out += hexDigits[byte >> 4];
    out += hexDigits[byte & 0xF];
  }
  return out;
}

bool isCleanAbsolute(std::string_view path) {
  if (path == "/") return true;
  if (!path.starts_with('/') || path.ends_with('/')) return false;
  path.remove_prefix(1);
  for (;;) {
    const size_t slash = path.find('/');
    const std::string_view element = path.substr(0, slash);
    if (element.empty() || element == "." || element == "..") return false;
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

void checkExpanded(const std::string& text) {
  const auto expanded = service::expandPath(text);
  FUZZ_CHECK(expanded.ok() == (text.find('\0') == std::string::npos));
  if (expanded) {
    FUZZ_CHECK(isCleanAbsolute(*expanded));
  } else {
    FUZZ_CHECK(expanded.error() == "invalid argument");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("HOME", "/home/reader", 1);  // so that "~" forms expand
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  const std::string value = service::firstQueryValue(bytes, "path");
  checkExpanded(value);
  checkExpanded(bytes);

  const std::string escaped = percentEscaped(bytes);
  FUZZ_CHECK(service::firstQueryValue("path=" + escaped, "path") == bytes);
  FUZZ_CHECK(service::firstQueryValue("path=%G0&x=1&path=" + escaped, "path") == bytes);
  FUZZ_CHECK(service::firstQueryValue("path=a;b&path=" + escaped + "&path=c", "path") == bytes);
  return 0;
}
