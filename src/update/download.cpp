// Download on libcurl's easy interface. The file is created only once the first piece of a 2xx
// body arrives (or, for an empty body, when the transfer ends), so a refused request leaves
// nothing on disk.
#include "update/download.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/certificate_bundle.h"
#include "platform/files.h"
#include "platform/process.h"
#include "update/package_url.h"

namespace update {

namespace {

// curl_global_init is not safe to run while other threads might use libcurl; do it before main.
[[maybe_unused]] const CURLcode curlReady = curl_global_init(CURL_GLOBAL_DEFAULT);

constexpr long maximumRedirects = 10;
constexpr long connectTimeoutSeconds = 30;
// A server that stops sending (or trickles) would otherwise hold the update, its thread and its
// temporary folder for ever, and the page would never get an answer.
constexpr long stallBytes = 1024;
constexpr long stallSeconds = 30;

struct EasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// The transfer's state, shared with the write callback.
struct Transfer {
  CURL* Handle = nullptr;
  std::string Path;
  const std::vector<UpdateOrigin>* TrustedOrigins = nullptr;
  std::optional<platform::OutputFile> File;
  long RefusedStatus = 0;                // the status that stopped the transfer, 0 if none did
  std::optional<std::string> FileError;  // the file system's message that stopped it
  std::optional<std::string> Untrusted;  // the refusal of a redirect off the trusted origins
  curl_off_t Received = 0;
  curl_off_t SizeLimit = 0;
  bool TooLarge = false;  // the body passed SizeLimit
};

bool isSuccess(long status) { return status >= 200 && status <= 299; }
bool isRedirect(long status) { return status >= 300 && status <= 399; }

core::Status openFile(Transfer& state) {
  auto file = platform::OutputFile::create(state.Path, 0666);
  if (!file) return core::fail(file.error());
  state.File.emplace(std::move(*file));
  return {};
}

// Runs before each request, once its connection is made: a second guard behind the check of each
// redirect's target before it is followed.
int checkRequestOrigin(void* context, char*, char*, int, int) {
  Transfer& state = *static_cast<Transfer*>(context);
  char* url = nullptr;
  curl_easy_getinfo(state.Handle, CURLINFO_EFFECTIVE_URL, &url);
  core::Status allowed = checkTrustedOrigin(url ? url : "", *state.TrustedOrigins);
  if (allowed) return CURL_PREREQFUNC_OK;
  state.Untrusted = allowed.error();
  return CURL_PREREQFUNC_ABORT;
}

// A redirect's own body is dropped, within the same limit as the package: a server could send
// one without end.
size_t dropRedirectBody(Transfer& state, size_t length) {
  state.Received += static_cast<curl_off_t>(length);
  if (state.Received <= static_cast<curl_off_t>(packageSizeLimit)) return length;
  state.TooLarge = true;
  return CURL_WRITEFUNC_ERROR;
}

size_t writeBody(char* data, size_t size, size_t count, void* context) {
  Transfer& state = *static_cast<Transfer*>(context);
  const size_t length = size * count;
  if (!state.File) {
    long status = 0;
    curl_easy_getinfo(state.Handle, CURLINFO_RESPONSE_CODE, &status);
    if (isRedirect(status)) return dropRedirectBody(state, length);
    if (!isSuccess(status)) {
      state.RefusedStatus = status;
      return CURL_WRITEFUNC_ERROR;
    }
    if (core::Status opened = openFile(state); !opened) {
      state.FileError = opened.error();
      return CURL_WRITEFUNC_ERROR;
    }
  }
  state.Received += static_cast<curl_off_t>(length);
  if (state.Received > state.SizeLimit) {
    state.TooLarge = true;  // a server that sends without end, whatever it declared
    return CURL_WRITEFUNC_ERROR;
  }
  if (core::Status written = state.File->write(std::string_view(data, length)); !written) {
    state.FileError = written.error();
    return CURL_WRITEFUNC_ERROR;
  }
  return length;
}

core::Failure tooLarge(const Downloaded& what) {
  const std::string limit = what.SizeLimit >= (1 << 20)
                                ? std::to_string(what.SizeLimit >> 20) + " MiB"
                                : std::to_string(what.SizeLimit >> 10) + " KiB";
  return core::fail(std::string(what.Name) + "过大：超过 " + limit);
}

core::Failure refusedStatus(const Downloaded& what, long status) {
  return core::fail("下载" + std::string(what.Name) + "失败：HTTP " + std::to_string(status));
}

// Where a finished response redirects to, when it does: its Location resolved against the URL
// asked for. Empty when it is no redirect.
std::string redirectTarget(CURL* curl) {
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  char* target = nullptr;
  if (!isRedirect(status) || curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &target) != CURLE_OK ||
      target == nullptr) {
    return {};
  }
  return target;
}

// Performs the transfer, following redirects here rather than in the client: each target is
// checked against the trusted origins before any connection is made to it (the client's own
// following would connect first and only then ask), and at most maximumRedirects are followed.
// All of them together must be done by `deadline`: a trickle just above the stall floor, or a
// chain of slow redirects, would otherwise hold the update (and its lock) for weeks.
CURLcode performFollowingTrustedRedirects(CURL* curl, Transfer& state, char* errorText,
                                          std::chrono::steady_clock::time_point deadline) {
  for (long redirects = 0;; ++redirects) {
    // Rounded up: the client's limit is in whole milliseconds, and rounding down would end the
    // transfer before the deadline.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      // Each message fits the buffer that the client's messages fit.
      static_cast<void>(
          snprintf(errorText, CURL_ERROR_SIZE, "the download did not finish in time"));
      return CURLE_OPERATION_TIMEDOUT;
    }
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    const CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK || state.Untrusted) return result;
    std::string target = redirectTarget(curl);
    if (target.empty()) return result;
    if (redirects == maximumRedirects) {
      static_cast<void>(snprintf(errorText, CURL_ERROR_SIZE, "Maximum (%ld) redirects followed",
                                 maximumRedirects));
      return CURLE_TOO_MANY_REDIRECTS;
    }
    if (core::Status allowed = checkTrustedOrigin(target, *state.TrustedOrigins); !allowed) {
      state.Untrusted = allowed.error();
      return CURLE_ABORTED_BY_CALLBACK;
    }
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());  // the client keeps its own copy
  }
}

}  // namespace

core::Status downloadFile(const std::string& url, const std::string& path,
                          const std::vector<UpdateOrigin>& trustedOrigins, const Downloaded& what) {
  std::unique_ptr<CURL, EasyCleanup> handle(curl_easy_init());
  if (!handle) return core::fail("GET " + url + ": the HTTP client could not start");
  CURL* curl = handle.get();

  Transfer state;
  state.Handle = curl;
  state.Path = path;
  state.TrustedOrigins = &trustedOrigins;
  state.SizeLimit = static_cast<curl_off_t>(what.SizeLimit);
  char errorText[CURL_ERROR_SIZE] = "";

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Redirects are followed by hand, each target checked first.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, stallBytes / stallSeconds + 1);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stallSeconds);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, state.SizeLimit);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);                    // requests run on many threads
  if (const auto& bundle = platform::systemCertificateBundle()) {  // none built into the package
    curl_easy_setopt(curl, CURLOPT_CAINFO, bundle->c_str());
  }
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, checkRequestOrigin);
  curl_easy_setopt(curl, CURLOPT_PREREQDATA, &state);

  const CURLcode result = performFollowingTrustedRedirects(
      curl, state, errorText,
      std::chrono::steady_clock::now() +
          platform::timeLimitOrTestValue("MORVANE_TEST_DOWNLOAD_SECONDS", downloadTimeLimit));

  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  core::Status outcome;
  if (state.Untrusted) {
    outcome = core::fail(*state.Untrusted);
  } else if (state.RefusedStatus != 0) {
    outcome = refusedStatus(what, state.RefusedStatus);
  } else if (state.TooLarge || result == CURLE_FILESIZE_EXCEEDED) {
    outcome = tooLarge(what);
  } else if (state.FileError) {
    outcome = core::fail(*state.FileError);
  } else if (result != CURLE_OK) {
    outcome = core::fail("GET " + url + ": " +
                         (errorText[0] != '\0' ? errorText : curl_easy_strerror(result)));
  } else if (!isSuccess(status)) {
    outcome = refusedStatus(what, status);  // a refusal without a body
  } else if (!state.File) {
    outcome = openFile(state);  // an empty package: the file exists, empty, as the server sent it
  }
  if (state.File) static_cast<void>(state.File->close());  // a failure to close is not reported
  return outcome;
}

}  // namespace update
