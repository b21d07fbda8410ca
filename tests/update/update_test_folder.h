// The update tests' temporary folder: the shared one, plus the permission bits of a file.
#pragma once

#include <sys/stat.h>

#include <string>

#include "support/temporary_folder.h"

namespace update::testing {

class UpdateFolderTest : public testsupport::TemporaryFolderTest {
 protected:
  static unsigned permissionsOf(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return 07777 + 1;
    return info.st_mode & 07777;
  }
};

}  // namespace update::testing
