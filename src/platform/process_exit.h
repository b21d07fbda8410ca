// Ending the service at once.
#pragma once

namespace platform {

// Ends the process at once with the given status, without running destructors of static objects
// or unwinding other threads (they may be serving requests). Standard streams are flushed first.
[[noreturn]] void exitImmediately(int status);

}  // namespace platform
