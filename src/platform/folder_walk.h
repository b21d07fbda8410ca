// The walk of a folder tree that never follows the links inside it. On POSIX a link is a symbolic
// link; on Windows every reparse point (symbolic link or junction) counts as one.
#pragma once

#include <functional>
#include <string>

namespace platform {

enum class EntryKind {
  folder,  // a real folder: the walk descends into it
  other,   // a file, a link (whatever it points to), a device, ...
};

// Offers the root itself, then every entry below it, depth first, to the visitor with its full
// path (the root joined with the entry's relative path by the platform's separator). The root is
// the one link that is followed: the caller named it, and a library folder that is a link or a
// junction to another disk is still that library. A root that leads to a folder is offered as a
// folder and walked, its entries' paths under the root as given; a root link to anything else is
// offered as `other`. A folder that cannot be listed contributes the entries listed
// before the failure; an entry that vanished is skipped. These failures are not reported:
// the walk always goes on with the rest of the tree. Uses a loop, not recursion.
//
// `stopRequested`, when given, is asked every walkStopInterval entries; once it answers true the
// walk ends at once and returns false. Returns true when the whole tree was walked.
inline constexpr unsigned walkStopInterval = 4096;
bool walkFolderTree(const std::string& root,
                    const std::function<void(const std::string& path, EntryKind kind)>& visitor,
                    const std::function<bool()>& stopRequested = {});

}  // namespace platform
