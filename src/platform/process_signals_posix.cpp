/*
 * Turns a write past the file-size limit or to a closed pipe into an errno, not process death.
 */
#include "platform/process_signals.h"

#include <csignal>

namespace platform {

void keepRunningOnFailedWrites() {
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace platform
