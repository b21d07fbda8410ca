// Paths in the platform's rules: its separator, the home folder that a leading "~" stands for in
// the path a user types for the scan folder, the absolute and lexically clean form of a path, and
// the one family of joins that every path of the service is made with. Paths are UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "core/expected.h"

namespace platform {

// The separator the platform writes ('/'; '\' on Windows), and whether a character separates the
// elements of a path ('/'; on Windows '\' as well).
extern const char pathSeparator;
bool isPathSeparator(char c);

// The environment variable that names the user's home folder ("HOME"; "USERPROFILE" on Windows)
// and the failure text when it is empty ("$HOME is not defined"; "%userprofile% is not defined").
extern const char* const homeVariable;
extern const char* const homeUndefinedText;

// True when text starts with "~" followed by a separator that the home form accepts ("~/";
// on Windows also "~\").
bool startsWithHomeSeparator(std::string_view text);

// The joins. A path made of a folder and what lies in it is made by one of these three:
// - joinPaths: joined and cleaned, for a path a user typed (the home folder and the rest);
// - joinPlatformPath: purely textual, for a relative path in either separator (an entry of the
//   update package): "/" and "\" in it become pathSeparator, on POSIX too;
// - joinPathName: purely textual, for one name taken as it is (an entry of a folder listing,
//   which on POSIX may hold a "\"; a file name of the service's own).
// The textual two put pathSeparator between the two unless the folder already ends in a
// separator, and resolve and clean nothing.

// The two paths joined with pathSeparator, empty parts skipped, the result cleaned (as
// absoluteCleanPath cleans, but not made absolute).
std::string joinPaths(const std::string& first, const std::string& second);

// The folder and the relative path joined, the relative path's separators made pathSeparator.
std::string joinPlatformPath(std::string_view folder, std::string_view relative);

// The folder and the name joined; the name is appended as it is.
std::string joinPathName(std::string_view folder, std::string_view name);

// The absolute, lexically clean form of a path: a relative path is resolved against the working
// directory (empty stands for it), then "." and ".." elements and repeated separators are
// removed, with no trailing separator except at a root. Failures: a text holding a NUL gives
// "invalid argument"; an unreadable working folder gives the system's text.
core::Expected<std::string> absoluteCleanPath(const std::string& path);

}  // namespace platform
