#pragma once

#include <string>

#include "oxel/io/io_module.h"
#include "platform/vr/simulated_headset.h"

// What the two headset I/O modules share: their switch, the runtime's
// start-up and the frame's operations, over the simulated headset.
class headset_module : public oxel::io::io_module {
 public:
  explicit headset_module(std::string channel) : channel_(std::move(channel)) {}
  ~headset_module() override = default;
  headset_module(const headset_module&) = delete;
  headset_module& operator=(const headset_module&) = delete;

  // The headset's own switch (its <en> setting), not the host's active flag.
  bool is_headset_enabled() const { return enabled_; }
  void set_headset_enabled(bool on) { enabled_ = on; }
  // Started and its eye framebuffers made.
  bool is_active() const { return device_.is_active(); }
  // Starts the runtime with the current GL context; a failure is logged on
  // the module's channel and leaves the module inactive.
  bool init();
  // The first call starts the runtime; later ones only tell whether it runs.
  bool init_once() {
    if (!init_attempted_) {
      init_attempted_ = true;
      init();
    }
    return is_active();
  }
  // Waits for the tracked poses and updates the eye matrices.
  void begin_frame() { device_.begin_frame(); }
  // Eye 1 is the left one. Binds and clears the eye's framebuffer.
  bool prepare_eye(int eye) { return device_.prepare_eye(eye == 1 ? 0 : 1); }
  const platform::vr::matrix4& get_view_matrix(int eye) const { return device_.get_view_matrix(eye == 1 ? 0 : 1); }
  const platform::vr::matrix4& get_projection_matrix() const { return device_.get_projection_matrix(); }
  int get_render_width() const { return platform::vr::simulated_headset::render_width; }
  int get_render_height() const { return platform::vr::simulated_headset::render_height; }
  bool submit() { return device_.submit(); }
  platform::vr::simulated_headset& get_device() { return device_; }

 protected:
  virtual const char* failure_text() const = 0;
  void finish_eye(int eye) { device_.finish_eye(eye == 1 ? 0 : 1); }

 private:
  std::string channel_;
  bool enabled_ = false;
  bool init_attempted_ = false;
  platform::vr::simulated_headset device_;
};
