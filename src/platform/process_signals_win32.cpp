/*
 * Does nothing, since Windows raises neither SIGPIPE nor SIGXFSZ.
 */
#include "platform/process_signals.h"

namespace platform {

void keepRunningOnFailedWrites() {}

}  // namespace platform
