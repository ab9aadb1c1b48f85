#pragma once

#include "oxel/io/headset_module.h"
#include "oxel/math/vector.h"
#include "platform/vr/ovr.h"

// The seated headset module ("Oculus Rift"), reached through its singleton.
// Each eye is drawn into the current picture of its own swap chain, which is
// committed once drawn; both go to the runtime as one layer per frame.
class oculus_rift : public headset_module {
 public:
  static constexpr int module_type = 12;
  // The page's "re-center" button, after "enable".
  static constexpr int recenter_button = 3;

  // One eye's picture: a swap chain of the eye's size with its framebuffer,
  // and a depth texture of that size.
  struct eye_buffer {
    platform::vr::ovr::texture_swap_chain swap_chain = nullptr;
    platform::vr::ovr::sizei size;
    unsigned framebuffer = 0;
    unsigned depth_texture = 0;
  };

  // Where an orientation turns the eye's up and forward directions.
  struct eye_axes {
    oxel::math::vector<3, double> up;
    oxel::math::vector<3, double> forward;
  };

  oculus_rift();
  int get_type() const override { return module_type; }

  // Starts the library, opens the session, makes both eye buffers and the
  // mirror, turns off the context's swap synchronisation and puts the
  // tracking origin at floor level. 0 when ready.
  int initialise() override;
  bool is_initialised() const override { return ready_; }
  // The headset's resolution from its description.
  int get_render_width() const override { return description_.resolution.w; }
  int get_render_height() const override { return description_.resolution.h; }

  // The eyes' render descriptions and their poses for the current frame.
  void prepare_frame();
  // Binds and clears the eye's buffer; hands out the eye's projection and view.
  void begin_eye(bool left, matrix4& projection, matrix4& view);
  // After the eye was drawn: detaches its colour and depth textures and
  // commits its swap chain's current picture. The eye's framebuffer stays bound.
  void commit_eye_texture(bool left);
  // Submits both eyes for the current frame; on success the frame index advances.
  void submit();
  // Recentres the tracking origin once a session exists.
  void recenter();

  long long get_frame_index() const { return frame_index_; }
  const platform::vr::ovr::hmd_desc& get_description() const { return description_; }
  const eye_buffer& get_eye_buffer(bool left) const { return eyes_[left ? 0 : 1]; }
  bool has_session() const { return session_ != nullptr; }

  // The rotation of an orientation as the view uses it (the quaternion is
  // not normalised first): rows of the 3 x 3 part, single precision.
  static oxel::math::matrix<4, 4, float> rotation_matrix(const platform::vr::ovr::quatf& q);
  static eye_axes axes_of(const platform::vr::ovr::quatf& q);

 protected:
  void add_page_items(oxel::oglui::container& page) override;
  void on_page_event(int offset, const oxel::oglui::event& e) override;

 private:
  bool create_eye_buffer(platform::vr::ovr::eye which, platform::vr::ovr::sizei size, eye_buffer& out);

  platform::vr::ovr::session session_ = nullptr;
  bool ready_ = false;
  platform::vr::ovr::hmd_desc description_;
  platform::vr::ovr::mirror_texture mirror_ = nullptr;
  platform::vr::ovr::mirror_texture_desc mirror_desc_;
  unsigned mirror_framebuffer_ = 0;
  eye_buffer eyes_[2];
  platform::vr::ovr::eye_render_desc render_desc_[2];
  platform::vr::ovr::posef eye_poses_[2];
  double sensor_sample_time_ = 0.0;
  long long frame_index_ = 0;
};
