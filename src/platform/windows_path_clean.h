// The lexical clean-up of a Windows path, used on every platform by the containment test of the
// update package: ZIP entry names count both "/" and "\" as separators wherever the service runs.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The normal form of a Windows path, by text alone (the disk is not looked at):
// - "/" becomes "\" and runs of separators collapse to one;
// - "." elements are dropped; ".." removes the element before it, is dropped at a root ("\..\a"
//   gives "\a") and is kept at the start of a relative path ("..\a" stays);
// - no trailing separator, except for a root: "\", "C:\";
// - a volume at the start stays as written: a drive "C:" or a UNC share "\\server\share";
// - an empty result is "." (or the bare drive, "C:." for "C:").
// - a relative result that would start with a drive ("a:" from ".\a:") keeps ".\" in front.
std::string cleanWindowsPath(std::string_view path);

}  // namespace platform
