// Limits of the process that the service raises for itself at start-up.
#pragma once

namespace platform {

// On POSIX: the soft limit of open files is raised to the hard limit, so that many callers that
// hold connections open cannot use up the descriptors that a new caller, a scan or an update
// needs (the usual soft limit is 1024). Nothing to do on Windows. Returns the limit now in force
// (0 when it cannot be told).
unsigned long raiseOpenFileLimit();

}  // namespace platform
