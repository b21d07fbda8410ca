// Signals that would end the whole service for one failed operation.
#pragma once

namespace platform {

// On POSIX: a write past the file-size limit (SIGXFSZ) or to a closed pipe (SIGPIPE) fails that
// write with an error instead of killing the process, so an update that hits the limit answers
// 500 and the service keeps serving. Nothing to do on Windows. Call once at start-up.
void keepRunningOnFailedWrites();

}  // namespace platform
