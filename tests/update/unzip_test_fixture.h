// The folder of one extraction test: archives are written into it and unpacked into "out".
#pragma once

#include "update/zip_extract.h"

#include "update_test_folder.h"
#include "zip_fixture.h"

namespace update::testing {

class UnzipTest : public UpdateFolderTest {
 protected:
  // Writes the archive into the folder and unpacks it into "<folder>/out".
  core::Status unpack(const std::vector<ZipEntry>& entries) {
    return unzip(writeFile("package.zip", zipArchive(entries)), destination());
  }
  std::string destination() const { return pathOf("out"); }
  std::string extracted(std::string_view name) const {
    return destination() + "/" + std::string(name);
  }
};

}  // namespace update::testing
