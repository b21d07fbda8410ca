// A fresh folder with a Chinese name for one test of the Windows side, made and removed by the
// platform layer itself, so that the layer's own handling of such names is what each test
// stands on.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"

namespace platform {

class WindowsTestFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    core::Expected<std::string> folder =
        createTemporaryFolder(systemTemporaryFolder(), "platform-test-小说-");
    ASSERT_TRUE(folder.ok()) << folder.error();
    folder_ = *folder;
  }
  void TearDown() override { EXPECT_TRUE(removeWithContents(folder_).ok()); }

  std::string pathOf(const std::string& relative) const { return folder_ + "\\" + relative; }

  std::string folder_;
};

}  // namespace platform
