#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "oxel/media/media_task.h"

namespace oxel::media {

// Brings the library in line with the files of the given media folders.
class media_task_refresh_library : public media_task {
 public:
  static constexpr int type = 4;

  explicit media_task_refresh_library(std::vector<std::int32_t> directories)
      : directories_(std::move(directories)) {}

  std::string get_name() const override { return "Refresh Library"; }
  int get_type() const override { return type; }
  const std::vector<std::int32_t>& get_directories() const { return directories_; }

 private:
  std::vector<std::int32_t> directories_;
};

}  // namespace oxel::media
