/*
 * Checks how a CA bundle is picked from an ordered list of candidate paths: the search takes the
 * list and a usability check, and returns the first path that passes, or nullopt. One test builds
 * its own candidates in a temporary folder; the other reads the built-in list and searches the
 * real system.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/certificate_bundle.h"
#include "support/temporary_folder.h"

namespace platform {
namespace {

class CertificateBundleTest : public testsupport::TemporaryFolderTest {};

TEST_F(CertificateBundleTest, TheFirstUsableFileWinsThroughLinks) {
  const std::string pem = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";
  writeFile("empty.pem", "");
  std::filesystem::create_directory(pathOf("folder.pem"));
  ASSERT_EQ(::symlink(pathOf("missing.pem").c_str(), pathOf("dangling.pem").c_str()), 0);
  const std::string trusted = writeFile("trust-store.pem", pem);
  ASSERT_EQ(::symlink(trusted.c_str(), pathOf("linked.pem").c_str()), 0);
  writeFile("later.pem", pem);

  // The first four entries each fail in their own way: absent, zero bytes, a folder, a link to
  // nothing. later.pem holds the same text as the link's target, so getting linked.pem shows that
  // order decides and that the path comes back as listed, not resolved to trust-store.pem.
  const std::vector<std::string> paths = {pathOf("missing.pem"), pathOf("empty.pem"),
                                          pathOf("folder.pem"),  pathOf("dangling.pem"),
                                          pathOf("linked.pem"),  pathOf("later.pem")};
  // The pointers borrow the text of paths, which must stay alive and unchanged while list is used.
  std::vector<const char*> list;
  for (const std::string& path : paths) list.push_back(path.c_str());

  EXPECT_EQ(firstCertificateBundle(list, isUsableCertificateBundle), pathOf("linked.pem"));
  EXPECT_EQ(firstCertificateBundle(std::span(list).first(4), isUsableCertificateBundle),
            std::nullopt);
}

TEST(CertificateBundleCandidates, DebianFirstThenFedoraAndArch) {
  const std::span<const char* const> list = certificateBundleCandidates;
  ASSERT_FALSE(list.empty());
  EXPECT_STREQ(list.front(), "/etc/ssl/certs/ca-certificates.crt");
  auto listed = [&](std::string_view path) {
    // Compares text, since path is a string_view; two bare pointers would compare addresses.
    return std::any_of(list.begin(), list.end(), [&](const char* c) { return path == c; });
  };
  EXPECT_TRUE(listed("/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem"));  // Fedora, RHEL
  EXPECT_TRUE(listed("/etc/ca-certificates/extracted/tls-ca-bundle.pem"));   // Arch
  // This machine (Debian, with ca-certificates installed) finds its own bundle.
  EXPECT_EQ(systemCertificateBundle(), std::optional<std::string>(list.front()));
}

}  // namespace
}  // namespace platform
