// The system's temporary folder and new, uniquely named directories in it.
#pragma once

#include <string>

#include "core/expected.h"

namespace platform {

// The system's temporary folder: %TEMP% on Windows; $TMPDIR, else /tmp, on POSIX. Read each
// time it is asked for (the value is not checked to exist).
std::string systemTemporaryFolder();

// Creates a new folder in `parent` whose name is `prefix` followed by a random part, and
// returns its path. On POSIX it is private to the user (mode 0700). Fails with
// "mkdir <parent>/<prefix>...: <reason>" when it cannot be created.
core::Expected<std::string> createTemporaryFolder(const std::string& parent, const std::string& prefix);

}  // namespace platform
