// The environment handed to a new process: the service's own, with a few variables set for the
// child. Pure text, so that the Linux tests also cover the Windows rules.
#pragma once

#include <string>
#include <vector>

namespace platform {

// One variable to set in a child's environment. Name and value are UTF-8.
struct EnvironmentVariable {
  std::string Name;
  std::string Value;
};

// How variable names compare: exactly (POSIX), or ignoring ASCII letter case (Windows, where
// "Path" and "PATH" are one variable).
enum class NameCase { exact, ignored };

// `entries` ("NAME=value" each, as the system lists them) with every one of `variables` set:
// an entry of the same name is replaced, a new one appended. With NameCase::ignored the result
// is sorted by name ignoring case, the order Windows keeps its environment block in (its hidden
// "=C:=C:\..." entries, whose names begin with "=", come first).
std::vector<std::string> environmentWith(const std::vector<std::string>& entries,
                                         const std::vector<EnvironmentVariable>& variables,
                                         NameCase names);

}  // namespace platform
