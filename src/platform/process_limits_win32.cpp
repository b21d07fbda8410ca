#include "platform/process_limits.h"

namespace platform {

// Sockets are not counted against a small table on Windows.
unsigned long raiseOpenFileLimit() { return 0; }

}  // namespace platform
