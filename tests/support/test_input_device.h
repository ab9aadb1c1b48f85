#pragma once

// A video input the test feeds: set_frame keeps a copy of a BGRA frame (top
// row first) that the device's next upload puts into its texture.
#include <GL/glew.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/input_device/input_device.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/input_device/optitrack_input_device.h"

namespace oxel::test {

class test_input_device : public ::oxel::input_device::input_device {
 public:
  explicit test_input_device(const std::string& name = "test device", int kind = ::oxel::input_device::unknown_device_kind)
      : ::oxel::input_device::input_device(name, kind) {}

  // Frames of no size are ignored.
  void set_frame(int width, int height, const std::uint8_t* bgra) {
    if (width <= 0 || height <= 0 || bgra == nullptr) return;
    std::lock_guard lock(mutex_);
    pending_.assign(bgra, bgra + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
    width_ = width;
    height_ = height;
    has_pending_ = true;
    count_frame();
  }
  bool upload(gl::texture_rectangle& texture) override {
    std::lock_guard lock(mutex_);
    if (!has_pending_) return false;
    texture.create(width_, height_, pending_.data(), GL_BGRA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
    has_pending_ = false;
    return true;
  }
  int get_width() const override {
    std::lock_guard lock(mutex_);
    return width_;
  }
  int get_height() const override {
    std::lock_guard lock(mutex_);
    return height_;
  }

 private:
  std::vector<std::uint8_t> pending_;
  int width_ = 0;
  int height_ = 0;
  bool has_pending_ = false;
};

// Puts a test device into the manager's slot and returns it.
inline std::shared_ptr<test_input_device> add_test_input_device(int slot, const std::string& name = "test device",
                                                                int kind = ::oxel::input_device::unknown_device_kind) {
  auto device = std::make_shared<test_input_device>(name, kind);
  input_device::input_device_manager::instance().add_device(slot, device);
  return device;
}

// Puts a tracking camera device of that name (no camera attached) into the slot.
inline std::shared_ptr<input_device::optitrack_input_device> add_tracking_camera_device(int slot,
                                                                                      const std::string& name) {
  auto device = std::make_shared<input_device::optitrack_input_device>(name);
  input_device::input_device_manager::instance().add_device(slot, device);
  return device;
}

}  // namespace oxel::test
