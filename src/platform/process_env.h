// The process and its surroundings: arguments, environment, working directory, standard streams,
// and the immediate exit. All text is UTF-8; the Windows side converts at the system call.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The command-line words after the program's own name, as UTF-8. On Windows they are read from
// the wide command line and argc/argv are ignored.
std::vector<std::string> programArguments(int argc, char** argv);

// The value of an environment variable; empty when it is unset or empty.
std::string environmentValue(const std::string& name);

// The current working directory, or nullopt when it cannot be read; the system's last error
// (errno / GetLastError) then tells why (see lastSystemFailure).
std::optional<std::string> currentDirectory();

// The id of this process, as the system's process list shows it.
unsigned long currentProcessId();

// Writes UTF-8 text to standard output / standard error, unbuffered, so that the Chinese banner
// reads correctly in a Windows console as well. Failures are ignored: there is nowhere to report them.
void writeStandardOutput(std::string_view text);
void writeStandardError(std::string_view text);

// Ends the process at once with the given status, without running destructors of static objects
// or unwinding other threads (they may be serving requests). Standard streams are flushed first.
[[noreturn]] void exitImmediately(int status);

// The operating system and processor the binary was built for: "windows" or "linux", and
// "amd64" or "arm64".
extern const char* const buildOperatingSystem;
extern const char* const buildArchitecture;

}  // namespace platform

namespace platform {

// The local date and time as "YYYY/MM/DD HH:MM:SS", for the lines written to standard error.
std::string localDateTimeText();

}  // namespace platform
