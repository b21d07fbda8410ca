// Fetching the update package. The download itself is exercised end to end by
// tests/e2e/test_update.py against local servers.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/expected.h"
#include "update/package_url.h"

namespace update {

inline constexpr std::uint64_t packageSizeLimit = std::uint64_t{256} << 20;  // 256 MiB
// A download that has not finished by then fails, however steadily it trickles. A test build
// (MORVANE_TEST_TIME_LIMITS) takes a shorter limit, in seconds, from the environment variable
// MORVANE_TEST_DOWNLOAD_SECONDS; a release has no such setting.
inline constexpr std::chrono::seconds downloadTimeLimit{600};
inline constexpr std::uint64_t signatureSizeLimit = 4096;  // 4 KiB

// What is downloaded: its name in the failures, and how large it may be.
struct Downloaded {
  const char* Name;
  std::uint64_t SizeLimit;
};
inline constexpr Downloaded updatePackage{"更新包", packageSizeLimit};
inline constexpr Downloaded packageSignature{"更新包签名", signatureSizeLimit};

// Fetches `url` with GET into a new file at `path` (created or truncated, mode 0666 before the
// umask), streaming the body; it is never held whole in memory.
//
// The client verifies TLS certificates against the system's trusted roots, takes proxies from
// the environment (HTTPS_PROXY, https_proxy, http_proxy, NO_PROXY, ...), follows at most 10
// redirects, each only to one of `trustedOrigins` (checked before anything connects to the
// target), gives up connecting after 30 seconds, gives up when less than 1 KiB arrives in
// 30 seconds, and when the whole transfer, its redirects included, has taken downloadTimeLimit. A
// body larger than what.SizeLimit, declared or sent, fails with "<name>过大：超过 <limit>" (for
// the package "更新包过大：超过 256 MiB").
//
// Fails with "GET <url>: <the client's message>" when no response comes (name lookup,
// connection, TLS, too many redirects) or the transfer breaks off; with "下载<name>失败：HTTP
// <code>" for a final status outside 200 to 299, with "更新包地址不受信任：<origin>" for a redirect
// elsewhere, in which case no file is created; or with the file
// system's message when the file cannot be created or written. A file left after a failure is
// the caller's to remove.
core::Status downloadFile(const std::string& url, const std::string& path,
                          const std::vector<UpdateOrigin>& trustedOrigins,
                          const Downloaded& what = updatePackage);

}  // namespace update
