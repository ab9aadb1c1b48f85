#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace platform::vr {

// A column-major 4 x 4 matrix as GL takes it.
using matrix4 = std::array<double, 16>;

// The head's pose of one step of the script: where it stands and its yaw.
struct head_pose {
  double x = 0.0;
  double y = 1.7;
  double z = 2.0;
  double yaw_degrees = 0.0;
};

// One frame handed to the headset: the step and a checksum of each eye's picture.
struct submission {
  std::uint64_t step = 0;
  std::uint32_t left_checksum = 0;
  std::uint32_t right_checksum = 0;
};

// A headset without hardware: a scripted pose per step, fixed eye matrices
// (64 mm between the eyes, a fixed field of view and render size), one GL
// framebuffer per eye made in the context current at init, and a record of
// every frame submitted with a checksum of each eye's pixels. It reports
// "no headset" until a test or the VARELO_SIMULATED_HEADSET setting makes it present.
class simulated_headset {
 public:
  static constexpr int render_width = 160;
  static constexpr int render_height = 120;
  static constexpr double eye_separation = 0.064;
  static constexpr double field_of_view_degrees = 90.0;
  static constexpr double near_plane = 0.05;
  static constexpr double far_plane = 100.0;

  simulated_headset() = default;
  ~simulated_headset();
  simulated_headset(const simulated_headset&) = delete;
  simulated_headset& operator=(const simulated_headset&) = delete;

  // Present when set, or when the environment variable VARELO_SIMULATED_HEADSET is "1".
  void set_present(bool present) { present_ = present; }
  bool is_present() const;
  // Makes the eye framebuffers in the current GL context; false with the
  // error text "no headset" when none is present, or a GL failure.
  bool init();
  bool is_active() const { return active_; }
  int get_init_count() const { return init_count_; }
  window::context_handle get_init_context() const { return init_context_; }
  const std::string& get_error() const { return error_; }

  // Advances to the next step of the script and computes the eye matrices.
  void begin_frame();
  std::uint64_t get_step() const { return step_; }
  const head_pose& get_pose() const { return pose_; }
  // Eye 0 is the left one. Binds the eye's framebuffer, sets the viewport
  // and clears it to opaque black.
  bool prepare_eye(int eye);
  const matrix4& get_view_matrix(int eye) const { return view_[eye == 0 ? 0 : 1]; }
  const matrix4& get_projection_matrix() const { return projection_; }
  // Reads the eye's picture back, keeps its checksum and unbinds the framebuffer.
  void finish_eye(int eye);
  // Records the frame with both eyes' checksums; false before init.
  bool submit();
  const std::vector<submission>& get_submissions() const { return submissions_; }
  void clear_submissions() { submissions_.clear(); }
  // The recentre requests the runtime received.
  void recentre() { ++recentres_; }
  int get_recentres() const { return recentres_; }

  // The pose of a step of the script.
  static head_pose scripted_pose(std::uint64_t step);
  // Deletes the framebuffers; the context of init must be current.
  void shutdown();

 private:
  bool present_ = false;
  bool active_ = false;
  int init_count_ = 0;
  window::context_handle init_context_ = nullptr;
  std::string error_;
  std::uint64_t step_ = 0;
  head_pose pose_;
  matrix4 view_[2]{};
  matrix4 projection_{};
  unsigned framebuffers_[2] = {0, 0};
  unsigned colours_[2] = {0, 0};
  unsigned depths_[2] = {0, 0};
  std::uint32_t checksums_[2] = {0, 0};
  int recentres_ = 0;
  std::vector<submission> submissions_;
};

}  // namespace platform::vr
