// The id of the running service, which the restart script waits on.
#pragma once

namespace platform {

// The id of this process, as the system's process list shows it.
unsigned long currentProcessId();

}  // namespace platform
