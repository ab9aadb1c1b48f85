#pragma once

#include <cstdint>
#include <vector>

// What the two headset runtimes (platform/vr/openvr.h, platform/vr/ovr.h)
// share in this build: one simulated headset with a scripted head pose, and a
// record of what the runtimes were handed. There is no headset unless a test
// or the VARELO_SIMULATED_HEADSET setting ("1") makes one present; the
// runtimes then fail as they do without hardware.
namespace platform::vr {

struct vector3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// x, y, z, w; the identity is (0, 0, 0, 1).
struct quaternion {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double w = 1.0;
};

// The headset's pose in the tracking space (metres, y up, -z forward).
struct head_pose {
  vector3 position{0.0, 1.7, 2.0};
  quaternion orientation;
  bool valid = true;
};

// One eye's picture as a runtime read it from the texture it was handed:
// RGBA8 rows, the bottom row first.
struct eye_picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// Which runtime received a picture.
enum class runtime { openvr, ovr };

struct eye_submission {
  runtime from = runtime::openvr;
  int eye = 0;  // 0 left, 1 right
  std::uint64_t frame = 0;
  eye_picture picture;
};

namespace simulation {

constexpr const char* headset_variable = "VARELO_SIMULATED_HEADSET";
// The eye size both runtimes recommend, and the simulated display's field of
// view as tangents of its half angles.
constexpr int eye_width = 160;
constexpr int eye_height = 120;
constexpr double half_fov_tangent = 1.0;
constexpr double eye_separation = 0.064;
// The runtimes keep the pictures of this many eye submissions (the newest).
constexpr std::size_t kept_submissions = 16;

// Back to no headset, the scripted poses, no failure and no record, for both
// runtimes. GL names the runtimes made are left to the context that made them.
void reset();
void set_present(bool present);
// Set, or the setting is "1".
bool is_present();

// The pose of frame `frame` of the script: a slow sway and yaw.
head_pose scripted_pose(std::uint64_t frame);
// Every following frame has this pose (a test's).
void set_head_pose(const head_pose& pose);
// The pose of the next frame, advancing the frame count.
head_pose next_pose();
// The frames whose poses were asked for.
std::uint64_t get_pose_frames();

// A picture was received; only the newest kept_submissions are kept.
void record_submission(eye_submission submission);
const std::vector<eye_submission>& get_submissions();
std::uint64_t get_submission_count();
// Reads a GL 2D texture of the current context as RGBA8.
eye_picture read_texture(unsigned texture);

// A GL projection (row-major) of a frustum given by the tangents of its
// half angles to each side.
void frustum(double left, double right, double up, double down, double near_z, double far_z, double out[4][4]);

// The rotation of a quaternion as a row-major 3 x 3 matrix (normalised first).
void rotation_of(const quaternion& q, double out[3][3]);

}  // namespace simulation
}  // namespace platform::vr
