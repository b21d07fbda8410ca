#include <sys/stat.h>
#include <unistd.h>

#include "platform/certificate_bundle.h"

namespace platform {

// Links are followed: most of the candidates are links into the distribution's trust store.
bool isUsableCertificateBundle(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
         ::access(path.c_str(), R_OK) == 0;
}

const std::optional<std::string>& systemCertificateBundle() {
  static const std::optional<std::string> bundle =
      firstCertificateBundle(certificateBundleCandidates, isUsableCertificateBundle);
  return bundle;
}

}  // namespace platform
