#pragma once

namespace oxel::io::matrix_switcher {

// The video matrix switchers, an I/O module reached through its singleton.
class matrix_switcher_device_manager {
 public:
  matrix_switcher_device_manager() = default;
  matrix_switcher_device_manager(const matrix_switcher_device_manager&) = delete;
  matrix_switcher_device_manager& operator=(const matrix_switcher_device_manager&) = delete;
};

}  // namespace oxel::io::matrix_switcher
