#include "platform/certificate_bundle.h"

namespace platform {

namespace {

constexpr const char* candidates[] = {
    "/etc/ssl/certs/ca-certificates.crt",                 // Debian, Ubuntu, Gentoo, Arch
    "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",  // Fedora, RHEL 7 and later
    "/etc/pki/tls/certs/ca-bundle.crt",                   // Fedora, RHEL 6
    "/etc/ssl/ca-bundle.pem",                             // openSUSE
    "/etc/ca-certificates/extracted/tls-ca-bundle.pem",   // Arch
    "/etc/ssl/cert.pem",                                  // Alpine, Arch, macOS
    "/etc/pki/tls/cacert.pem",                            // OpenELEC
};

}  // namespace

const std::span<const char* const> certificateBundleCandidates = candidates;

std::optional<std::string> firstCertificateBundle(
    std::span<const char* const> list, const std::function<bool(const std::string&)>& isBundle) {
  for (const char* candidate : list) {
    if (isBundle(candidate)) return std::string(candidate);
  }
  return std::nullopt;
}

}  // namespace platform
