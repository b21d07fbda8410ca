/*
 * Gives getpid's result in the unsigned type shared with Windows.
 */
#include "platform/process_id.h"

#include <unistd.h>

namespace platform {

unsigned long currentProcessId() { return static_cast<unsigned long>(::getpid()); }

}  // namespace platform
