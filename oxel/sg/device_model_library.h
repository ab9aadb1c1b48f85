#pragma once

#include <string>

namespace oxel::sg {

// The library of device models (projectors, cameras), reached through its
// singleton.
class device_model_library {
 public:
  device_model_library() = default;
  device_model_library(const device_model_library&) = delete;
  device_model_library& operator=(const device_model_library&) = delete;
  void set_folder(const std::string& folder) { folder_ = folder; }
  const std::string& get_folder() const { return folder_; }

 private:
  std::string folder_;
};

}  // namespace oxel::sg
