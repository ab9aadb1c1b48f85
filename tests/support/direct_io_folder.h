#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace oxel::test {

// Whether the file system holding `folder` lets a file be opened for direct I/O.
inline bool accepts_direct_io(const std::string& folder) {
  const std::string probe = folder + "/direct_io_probe";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_DIRECT | O_CLOEXEC, 0666);
  if (fd >= 0) ::close(fd);
  ::unlink(probe.c_str());
  return fd >= 0;
}

// A fresh folder on a file system that takes direct I/O: under the working
// folder (the build tree) or the system's temporary folder, whichever does;
// empty path when neither does. Removed with its content.
class direct_io_folder {
 public:
  direct_io_folder() {
    const std::vector<std::filesystem::path> bases = {std::filesystem::current_path(),
                                                      std::filesystem::temp_directory_path()};
    for (const auto& base : bases) {
      std::string pattern = (base / "oxel_direct_XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) continue;
      if (accepts_direct_io(pattern)) {
        path_ = pattern;
        return;
      }
      std::filesystem::remove_all(pattern);
    }
  }
  ~direct_io_folder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  direct_io_folder(const direct_io_folder&) = delete;
  direct_io_folder& operator=(const direct_io_folder&) = delete;

  bool found() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace oxel::test
