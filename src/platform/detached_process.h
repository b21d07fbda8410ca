// Starting a program that outlives the service.
#pragma once

#include <string>
#include <vector>

#include "core/expected.h"
#include "platform/environment_entries.h"

namespace platform {

// Starts `command` (the program, then its arguments) and does not wait for it. The child
// inherits the working folder and the environment with `environment` set in it (on Windows
// in the wide environment block, so that any text arrives intact). Its standard input, output
// and error are the null device, and it holds no other file or socket of the service (so it
// never keeps the listening port). On POSIX it runs in a new session, so it survives the service's end; on
// Windows the command line is made with windowsCommandLine. Fails with "start <program>: <reason>"
// when the program cannot be started.
core::Status startDetachedProcess(const std::vector<std::string>& command,
                            const std::vector<EnvironmentVariable>& environment = {});

}  // namespace platform
