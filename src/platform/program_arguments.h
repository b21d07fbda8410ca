// The command-line words the service was started with.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The command-line words after the program's own name, as UTF-8. On Windows they are read from
// the wide command line and argc/argv are ignored.
std::vector<std::string> programArguments(int argc, char** argv);

}  // namespace platform
