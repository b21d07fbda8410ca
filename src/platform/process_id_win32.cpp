/*
 * Gives the process id from GetCurrentProcessId, which needs no conversion.
 */
#include "platform/process_id.h"

#include <windows.h>

namespace platform {

unsigned long currentProcessId() { return ::GetCurrentProcessId(); }

}  // namespace platform
