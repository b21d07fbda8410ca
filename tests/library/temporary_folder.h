// The library tests' temporary folder: the shared one.
#pragma once

#include "support/temporary_folder.h"

namespace library {

using TemporaryFolderTest = testsupport::TemporaryFolderTest;

}  // namespace library
