// The system's half of the folder walk (folder_walk.h): what one path is, and the entries of one
// folder, both without following links. The walk itself is shared (folder_walk.cpp).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/folder_walk.h"

namespace platform {

// What the path is, a link counting as `other` whatever it points to; nullopt when it cannot be
// inspected (it does not exist, for instance).
std::optional<EntryKind> entryKindWithoutFollowing(const std::string& path);

// Offers each entry of `folder` except "." and ".." to `onEntry`, with its full path (the folder
// joined with the name by the platform's separator) and kind, in the order the system lists them.
// A folder that cannot be listed offers nothing; a failure part-way ends the listing quietly.
// Once `onEntry` answers false the listing ends and returns false; otherwise returns true.
bool listFolder(const std::string& folder,
                const std::function<bool(std::string path, EntryKind kind)>& onEntry);

}  // namespace platform
