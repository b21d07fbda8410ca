#include "platform/certificate_bundle.h"

namespace platform {

// Schannel verifies against the Windows certificate store; a bundle file would replace it.
const std::optional<std::string>& systemCertificateBundle() {
  static const std::optional<std::string> none;
  return none;
}

}  // namespace platform
