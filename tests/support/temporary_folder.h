// A fresh folder in the system's temporary folder for one test, removed with everything in it
// when the test ends, with helpers to write and read files in it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

class TemporaryFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    folder_ = (std::filesystem::temp_directory_path() /
               ("morvane-test-" + std::to_string(random()) + std::to_string(random())))
                  .string();
    ASSERT_TRUE(std::filesystem::create_directory(folder_)) << folder_;
  }

  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  const std::string& folder() const { return folder_; }

  // The path of name inside the folder.
  std::string pathOf(std::string_view name) const { return folder_ + "/" + std::string(name); }

  // Writes a file of these bytes into the folder and returns its path.
  std::string writeFile(std::string_view name, std::string_view bytes) const {
    const std::string path = pathOf(name);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << path;
    return path;
  }

  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static bool exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
  }

  // Every path below the folder, relative to it, sorted.
  std::vector<std::string> contents() const {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
      paths.push_back(std::filesystem::relative(entry.path(), folder_).string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
  }

 private:
  std::string folder_;
};

}  // namespace testsupport
