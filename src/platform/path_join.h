// Joining a folder and a relative path with the platform's separator, as the update lays out its
// files. Purely textual: nothing is resolved or cleaned (for the scan folder's clean form see
// path_forms.h).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The folder and name joined with the platform's separator ("\" / "/"). `relative` may use "/"
// and "\" as separators; on POSIX both become "/".
std::string joinPlatformPath(std::string_view folder, std::string_view relative);

}  // namespace platform
