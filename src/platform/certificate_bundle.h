// Where TLS finds the certificate authorities to verify the update server against.
//
// The Linux package carries its own OpenSSL, so no distribution's bundle path is built in: the
// bundle is looked for when the program runs, at the places the common distributions keep it.
// On Windows the HTTP client verifies against the system's certificate store and no file is used.
// Verification itself never depends on the outcome: without a bundle the download fails.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>

namespace platform {

// The usual CA bundle files, in the order they are tried: Debian/Ubuntu (and Arch's link),
// Fedora/RHEL, openSUSE, Arch, and the rest.
extern const std::span<const char* const> certificateBundleCandidates;

// The first candidate for which isBundle holds, or nullopt.
std::optional<std::string> firstCertificateBundle(
    std::span<const char* const> candidates,
    const std::function<bool(const std::string&)>& isBundle);

// True when path names, through any links, a readable non-empty regular file (POSIX only).
bool isUsableCertificateBundle(const std::string& path);

// The bundle file of this system, looked for once (a readable, non-empty regular file among the
// candidates); nullopt on Windows, where the system store serves, or when there is none.
const std::optional<std::string>& systemCertificateBundle();

}  // namespace platform
