// Folders: creating them with their parents, testing for one, removing one with its contents.
#pragma once

#include <string>

#include "core/expected.h"

namespace platform {

// Creates the folder and every missing parent, each with mode 0755 (before the umask). A folder
// that already exists is no error; anything else in the way is ("mkdir <path>: <reason>").
core::Status makeFolders(const std::string& path);

// True when the path exists and is a folder (links are followed); false when it is missing,
// cannot be examined or is something else.
bool isFolder(const std::string& path);

// Removes the path and, for a folder, everything in it; links are removed, never followed.
// A path that does not exist is no error.
core::Status removeFolderTree(const std::string& path);

}  // namespace platform
