/*
 * Holds the one headset both runtimes share: its presence, its pose source, the frame count and
 * the record of received pictures. A runtime draws a pose with next_pose, later reads the
 * application's texture with read_texture and passes the result to record_submission. The matrix
 * helpers work in double, and the runtimes narrow the results to float.
 */
#include "platform/vr/simulated_headset.h"

#include "platform/vr/openvr.h"
#include "platform/vr/ovr.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace platform::vr::simulation {

namespace {

constexpr double pi = 3.14159265358979323846;

struct headset_state {
  bool present = false;
  // While empty, poses come from the script.
  std::optional<head_pose> fixed_pose;
  std::uint64_t frames = 0;
  std::vector<eye_submission> submissions;
  std::uint64_t submission_count = 0;
};

headset_state& state() {
  static headset_state s;
  return s;
}

}  // namespace

void reset() {
  state() = headset_state{};
  openvr::simulation::reset();
  ovr::simulation::reset();
}

void set_present(bool present) { state().present = present; }

bool is_present() {
  // The flag can only add a headset: set_present(false) doesn't hide one that the environment
  // setting provides.
  if (state().present) return true;
  const char* setting = std::getenv(headset_variable);
  return setting != nullptr && std::strcmp(setting, "1") == 0;
}

head_pose scripted_pose(std::uint64_t frame) {
  head_pose pose;
  // The script repeats every 64 frames. x runs from -0.02 at t = 0 to just under 0.02 at t = 63,
  // then jumps back, while the yaw peaks at 15 degrees at t = 16.
  const double t = static_cast<double>(frame % 64);
  pose.position.x = 0.02 * (t - 32.0) / 32.0;
  const double yaw = 15.0 * std::sin(t * 2.0 * pi / 64.0) * pi / 180.0;
  // A turn about y by yaw; a quaternion takes half the angle.
  pose.orientation = {0.0, std::sin(yaw / 2.0), 0.0, std::cos(yaw / 2.0)};
  return pose;
}

void set_head_pose(const head_pose& pose) { state().fixed_pose = pose; }

head_pose next_pose() {
  headset_state& s = state();
  // Counted before use, so the first pose after a reset is scripted_pose(1). Fixed poses advance
  // the count too.
  ++s.frames;
  return s.fixed_pose ? *s.fixed_pose : scripted_pose(s.frames);
}

std::uint64_t get_pose_frames() { return state().frames; }

void record_submission(eye_submission submission) {
  headset_state& s = state();
  ++s.submission_count;
  // Drops the oldest from the front; the total goes on, so after 20 submissions 16 are kept and
  // the count is 20.
  if (s.submissions.size() == kept_submissions) s.submissions.erase(s.submissions.begin());
  s.submissions.push_back(std::move(submission));
}

const std::vector<eye_submission>& get_submissions() { return state().submissions; }

std::uint64_t get_submission_count() { return state().submission_count; }

eye_picture read_texture(unsigned texture) {
  eye_picture picture;
  if (texture == 0 || glIsTexture(texture) != GL_TRUE) return picture;
  // Remembers the caller's binding, which is put back at the end.
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &picture.width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &picture.height);
  if (picture.width > 0 && picture.height > 0) {
    picture.rgba.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4);
    // Rows must be packed tightly to fit the buffer: at an alignment of 8, a 5-pixel row of 20
    // bytes would take 24.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture.rgba.data());
  }
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  return picture;
}

// The sums of opposite tangents and far_z - near_z must not be zero, as they are divisors. With
// left 1 and right 3, out[0][0] and out[0][2] are both 0.5, so a point at x = 3, z = -1 lands on
// the right edge: 1.5 - 0.5 = 1.
void frustum(double left, double right, double up, double down, double near_z, double far_z, double out[4][4]) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[r][c] = 0.0;
  out[0][0] = 2.0 / (left + right);
  out[0][2] = (right - left) / (left + right);
  out[1][1] = 2.0 / (up + down);
  out[1][2] = (up - down) / (up + down);
  out[2][2] = -(far_z + near_z) / (far_z - near_z);
  out[2][3] = -2.0 * far_z * near_z / (far_z - near_z);
  out[3][2] = -1.0;
}

void rotation_of(const quaternion& q, double out[3][3]) {
  // A zero quaternion has no direction to normalise; it falls back to w = 1, the identity.
  const double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  const double x = n > 0.0 ? q.x / n : 0.0, y = n > 0.0 ? q.y / n : 0.0, z = n > 0.0 ? q.z / n : 0.0;
  const double w = n > 0.0 ? q.w / n : 1.0;
  out[0][0] = 1 - 2 * (y * y + z * z);
  out[0][1] = 2 * (x * y - z * w);
  out[0][2] = 2 * (x * z + y * w);
  out[1][0] = 2 * (x * y + z * w);
  out[1][1] = 1 - 2 * (x * x + z * z);
  out[1][2] = 2 * (y * z - x * w);
  out[2][0] = 2 * (x * z - y * w);
  out[2][1] = 2 * (y * z + x * w);
  out[2][2] = 1 - 2 * (x * x + y * y);
}

}  // namespace platform::vr::simulation
