// A fresh folder in the system's temporary folder for one test, removed with everything in it
// when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace library {

class TemporaryFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() /
              ("library-test-" + std::to_string(random()) + std::to_string(random()));
    ASSERT_TRUE(std::filesystem::create_directory(folder_)) << folder_;
  }

  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // The path of name inside the folder.
  std::string pathOf(std::string_view name) const { return (folder_ / name).string(); }

  // Writes a file of these bytes into the folder and returns its path.
  std::string writeFile(std::string_view name, std::string_view bytes) const {
    const std::string path = pathOf(name);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << path;
    return path;
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace library
