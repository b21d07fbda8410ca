// The path forms a user may type for the scan folder, in the platform's rules: the home folder
// for a leading "~", and the absolute, lexically clean form.
#pragma once

#include <string>
#include <string_view>

#include "core/expected.h"

namespace platform {

// The environment variable that names the user's home folder ("HOME"; "USERPROFILE" on Windows)
// and the failure text when it is empty ("$HOME is not defined"; "%userprofile% is not defined").
extern const char* const homeVariable;
extern const char* const homeUndefinedText;

// True when text starts with "~" followed by a separator that the home form accepts ("~/";
// on Windows also "~\").
bool startsWithHomeSeparator(std::string_view text);

// The two paths joined with the platform's separator, empty parts skipped, the result cleaned.
std::string joinPaths(const std::string& first, const std::string& second);

// The absolute, lexically clean form of a path: a relative path is resolved against the working
// directory (empty stands for it), then "." and ".." elements and repeated separators are
// removed, with no trailing separator except at a root. Failures: a text holding a NUL gives
// "invalid argument"; an unreadable working folder gives the system's text.
core::Expected<std::string> absoluteCleanPath(const std::string& path);

}  // namespace platform
