#pragma once

#include <array>
#include <cstdint>

#include "oxel/io/headset_module.h"
#include "platform/vr/openvr.h"

// The room-scale headset module ("HTC Vive"), reached through its singleton.
// Each eye is drawn into a 4-sample framebuffer and resolved into an RGBA8
// texture, which goes to the compositor.
class htc_vive : public headset_module {
 public:
  static constexpr int module_type = 13;

  // The GL names of one eye's targets.
  struct render_target {
    unsigned depth_buffer = 0;
    unsigned render_texture = 0;
    unsigned render_framebuffer = 0;
    unsigned resolve_texture = 0;
    unsigned resolve_framebuffer = 0;
  };

  htc_vive();
  int get_type() const override { return module_type; }

  // Starts the runtime as a scene application, takes its system interface,
  // computes the eye projections, makes the eye targets at the recommended
  // size and takes the compositor. 0 once the compositor is there.
  int initialise() override;
  bool is_initialised() const override { return initialised_; }
  int get_render_width() const override { return static_cast<int>(render_width_); }
  int get_render_height() const override { return static_cast<int>(render_height_); }

  // Drops the runtime's events, waits for the poses, takes the head's and
  // recomputes the projections when the configured clip planes changed.
  void update_tracking();
  // Binds and clears the eye's 4-sample framebuffer; hands out the eye's
  // projection and view (eye from head, times head from tracking space).
  void begin_eye(bool left, matrix4& projection, matrix4& view);
  // After the eye was drawn: blits its 4-sample picture into its resolve
  // framebuffer (the texture the compositor gets), leaving no framebuffer
  // bound and multisampling off.
  void resolve_eye_framebuffer(bool left);
  // Hands the left, then the right texture to the compositor.
  void submit();

  const matrix4& get_head_matrix() const { return head_; }
  const matrix4& get_device_matrix(std::size_t device) const { return devices_[device]; }
  const matrix4& get_projection(bool left) const { return projection_[left ? 0 : 1]; }
  const matrix4& get_eye_matrix(bool left) const { return eye_from_head_[left ? 0 : 1]; }
  const render_target& get_render_target(bool left) const { return targets_[left ? 0 : 1]; }

  // A runtime matrix as a 4 x 4 one (bottom row 0 0 0 1).
  static matrix4 to_matrix(const platform::vr::openvr::matrix34& m);
  static matrix4 to_matrix(const platform::vr::openvr::matrix44& m);

 private:
  void compute_projections();
  bool create_render_target(int width, int height, render_target& target);
  void delete_render_target(render_target& target);

  platform::vr::openvr::system_interface* system_ = nullptr;
  platform::vr::openvr::compositor_interface* compositor_ = nullptr;
  std::uint32_t init_token_ = 0;
  bool initialised_ = false;
  std::uint32_t render_width_ = 0;
  std::uint32_t render_height_ = 0;
  std::array<platform::vr::openvr::tracked_pose, platform::vr::openvr::max_tracked_devices> poses_{};
  std::array<matrix4, platform::vr::openvr::max_tracked_devices> devices_{};
  matrix4 head_;
  // Each eye's view of head coordinates: the runtime's eye-to-head transform inverted.
  matrix4 eye_from_head_[2];
  matrix4 projection_[2];
  render_target targets_[2];
};
