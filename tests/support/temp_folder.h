#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace oxel::test {

// A fresh folder under the system's temporary folder, removed with its content.
class temp_folder {
 public:
  temp_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "oxel_test_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~temp_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  temp_folder(const temp_folder&) = delete;
  temp_folder& operator=(const temp_folder&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A fresh folder that is the process's working folder while it lives: what a
// test writes under relative paths ("content/...") stays its own, though other
// test programs run beside it in the build folder.
class working_folder {
 public:
  working_folder() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(folder_.path()); }
  ~working_folder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  working_folder(const working_folder&) = delete;
  working_folder& operator=(const working_folder&) = delete;

  const std::string& path() const { return folder_.path(); }

 private:
  temp_folder folder_;
  std::filesystem::path previous_;
};

}  // namespace oxel::test
