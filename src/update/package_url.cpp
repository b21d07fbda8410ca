// The package URL is built and checked with libcurl's URL API, the same parser that the download
// then uses, so the origin that is checked is the origin that is fetched from.
#include "update/package_url.h"

#include <curl/curl.h>

#include <memory>
#include <utility>

#include "text/ascii.h"
#include "update/update_system.h"

namespace update {

namespace {

// Lets every early return below free the handle through curl_url_cleanup without a call of its
// own.
struct UrlHandleFree {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleFree>;

// Spaces in the base are accepted (and escaped in the result), as a page may send them.
constexpr unsigned parseFlags = CURLU_DEFAULT_SCHEME | CURLU_ALLOW_SPACE;

// The URL is quoted as the caller gave it, followed by libcurl's text for the code.
core::Failure parserFailure(std::string_view url, CURLUcode code) {
  std::string text = "parse URL ";
  text += url;
  text += ": ";
  text += curl_url_strerror(code);
  return core::fail(std::move(text));
}

// On success the caller owns the handle. Because of parseFlags, "example.com:8080" is read as an
// https URL instead of failing for its missing scheme.
core::Expected<UrlHandle> parseURL(std::string_view text) {
  UrlHandle handle(curl_url());
  if (!handle) return parserFailure(text, CURLUE_OUT_OF_MEMORY);
  // libcurl takes a NUL-terminated string, which a string_view does not promise.
  const std::string copy(text);
  if (CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, copy.c_str(), parseFlags)) {
    return parserFailure(text, code);
  }
  return handle;
}

// One part of a parsed URL; empty when the URL lacks it.
std::string urlPart(CURLU* handle, CURLUPart part, unsigned flags = 0) {
  char* value = nullptr;
  // The value is libcurl's allocation, so it is copied and then released with curl_free. A failed
  // call gives the same empty string as a missing part.
  if (curl_url_get(handle, part, &value, flags) != CURLUE_OK || value == nullptr) return {};
  std::string text(value);
  curl_free(value);
  return text;
}

// Escapes byte by byte, so a multi-byte UTF-8 character becomes several escapes. "/a b%20c"
// becomes "/a%20b%20c".
std::string escapePath(std::string_view path) {
  std::string escaped;
  escaped.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    // A "%" with two hex digits after it is already an escape, and encoding it again would turn
    // "%20" into "%2520". Only the "%" is copied here; the digits take their own turns in the
    // loop. The bound keeps both look-aheads inside the path.
    if (c == '%' && i + 2 < path.size() && text::hexDigitValue(path[i + 1]) >= 0 &&
        text::hexDigitValue(path[i + 2]) >= 0) {
      escaped += '%';
      continue;
    }
    if (text::isUrlPathCharacter(c)) {
      escaped += static_cast<char>(c);
      continue;
    }
    text::appendPercentEscape(escaped, c);
  }
  return escaped;
}

}  // namespace

core::Expected<std::string> pluginDownloadURL(std::string_view base) {
  auto parsed = parseURL(base);
  if (!parsed) return core::fail(parsed.error());
  CURLU* handle = parsed->get();

  // Trailing slashes go first so that none is doubled: "/app/" and "/app" both give
  // "/app/downloads/", and a bare host's "/" gives "/downloads/".
  std::string path = urlPart(handle, CURLUPART_PATH);
  while (!path.empty() && path.back() == '/') path.pop_back();
  path += "/downloads/";
  path += thisUpdateSystem().PackageFileName;
  path = escapePath(path);

  // The flags are 0, without CURLU_URLENCODE, because escapePath has already done the escaping.
  if (CURLUcode code = curl_url_set(handle, CURLUPART_PATH, path.c_str(), 0)) {
    return parserFailure(base, code);
  }
  // A null value removes the part; otherwise the base's query would end up behind the package's
  // file name.
  curl_url_set(handle, CURLUPART_QUERY, nullptr, 0);
  curl_url_set(handle, CURLUPART_FRAGMENT, nullptr, 0);

  char* serialised = nullptr;
  if (CURLUcode code = curl_url_get(handle, CURLUPART_URL, &serialised, 0)) {
    return parserFailure(base, code);
  }
  std::string url(serialised);
  curl_free(serialised);
  return url;
}

core::Expected<UpdateOrigin> originOf(std::string_view url) {
  auto parsed = parseURL(url);
  if (!parsed) return core::fail(parsed.error());
  CURLU* handle = parsed->get();
  UpdateOrigin origin;
  origin.Scheme = urlPart(handle, CURLUPART_SCHEME);
  origin.Host = urlPart(handle, CURLUPART_HOST);
  origin.Port = urlPart(handle, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (origin.Host.empty()) return parserFailure(url, CURLUE_NO_HOST);
  return origin;
}

bool sameOrigin(const UpdateOrigin& a, const UpdateOrigin& b) {
  return text::equalsIgnoringAsciiCase(a.Scheme, b.Scheme) &&
         text::equalsIgnoringAsciiCase(a.Host, b.Host) && a.Port == b.Port;
}

std::string originText(const UpdateOrigin& origin) {
  return origin.Scheme + "://" + origin.Host + ":" + origin.Port;
}

core::Status checkTrustedOrigin(std::string_view url, const std::vector<UpdateOrigin>& trusted) {
  auto origin = originOf(url);
  if (!origin) return core::fail(origin.error());
  // Scheme, host and port must all match one entry, so another port or a subdomain of a listed
  // host is refused, and an empty list refuses every URL.
  for (const UpdateOrigin& candidate : trusted) {
    if (sameOrigin(*origin, candidate)) return {};
  }
  return core::fail("更新包地址不受信任：" + originText(*origin));
}

}  // namespace update
