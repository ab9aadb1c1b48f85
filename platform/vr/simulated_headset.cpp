#include "platform/vr/simulated_headset.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace platform::vr {

namespace {

constexpr double pi = 3.14159265358979323846;

// FNV-1a over the bytes.
std::uint32_t checksum_of(const std::vector<unsigned char>& bytes) {
  std::uint32_t h = 2166136261u;
  for (unsigned char b : bytes) {
    h ^= b;
    h *= 16777619u;
  }
  return h;
}

// The view matrix of an eye at `eye` looking along the yaw (level, y up).
matrix4 eye_view(double ex, double ey, double ez, double yaw) {
  const double s = std::sin(yaw);
  const double c = std::cos(yaw);
  // Forward (sin, 0, -cos), right (cos, 0, sin), up (0, 1, 0).
  const double fx = s, fz = -c;
  const double rx = c, rz = s;
  return {rx,  0.0, -fx, 0.0, 0.0, 1.0, 0.0, 0.0, rz, 0.0, -fz, 0.0,
          -(rx * ex + rz * ez), -ey, fx * ex + fz * ez, 1.0};
}

matrix4 projection(double fov_degrees, double aspect, double n, double f) {
  const double t = 1.0 / std::tan(fov_degrees * pi / 360.0);
  matrix4 m{};
  m[0] = t / aspect;
  m[5] = t;
  m[10] = (f + n) / (n - f);
  m[11] = -1.0;
  m[14] = 2.0 * f * n / (n - f);
  return m;
}

}  // namespace

simulated_headset::~simulated_headset() = default;

bool simulated_headset::is_present() const {
  if (present_) return true;
  const char* setting = std::getenv("VARELO_SIMULATED_HEADSET");
  return setting != nullptr && std::strcmp(setting, "1") == 0;
}

head_pose simulated_headset::scripted_pose(std::uint64_t step) {
  head_pose pose;
  const double t = static_cast<double>(step % 64);
  pose.x = 0.02 * (t - 32.0) / 32.0;
  pose.yaw_degrees = 15.0 * std::sin(t * 2.0 * pi / 64.0);
  return pose;
}

bool simulated_headset::init() {
  if (active_) return true;
  ++init_count_;
  init_context_ = window::get_current_context();
  if (!is_present()) {
    error_ = "no headset";
    return false;
  }
  if (init_context_ == nullptr || glGenFramebuffers == nullptr) {
    error_ = "no GL context";
    return false;
  }
  glGenFramebuffers(2, framebuffers_);
  glGenRenderbuffers(2, colours_);
  glGenRenderbuffers(2, depths_);
  bool complete = true;
  for (int eye = 0; eye < 2; ++eye) {
    glBindRenderbuffer(GL_RENDERBUFFER, colours_[eye]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, render_width, render_height);
    glBindRenderbuffer(GL_RENDERBUFFER, depths_[eye]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, render_width, render_height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[eye]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colours_[eye]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depths_[eye]);
    complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  if (!complete) {
    error_ = "eye framebuffers incomplete";
    shutdown();
    return false;
  }
  projection_ = projection(field_of_view_degrees, static_cast<double>(render_width) / render_height, near_plane,
                           far_plane);
  error_.clear();
  active_ = true;
  return true;
}

void simulated_headset::begin_frame() {
  ++step_;
  pose_ = scripted_pose(step_);
  const double yaw = pose_.yaw_degrees * pi / 180.0;
  const double half = eye_separation / 2.0;
  for (int eye = 0; eye < 2; ++eye) {
    const double side = eye == 0 ? -half : half;
    view_[eye] = eye_view(pose_.x + side * std::cos(yaw), pose_.y, pose_.z + side * std::sin(yaw), yaw);
  }
}

bool simulated_headset::prepare_eye(int eye) {
  if (!active_) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[eye == 0 ? 0 : 1]);
  glViewport(0, 0, render_width, render_height);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return true;
}

void simulated_headset::finish_eye(int eye) {
  if (!active_) return;
  const int e = eye == 0 ? 0 : 1;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(render_width) * render_height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers_[e]);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, render_width, render_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  checksums_[e] = checksum_of(pixels);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool simulated_headset::submit() {
  if (!active_) return false;
  submissions_.push_back({step_, checksums_[0], checksums_[1]});
  return true;
}

void simulated_headset::shutdown() {
  if (framebuffers_[0] != 0 || framebuffers_[1] != 0) glDeleteFramebuffers(2, framebuffers_);
  if (colours_[0] != 0 || colours_[1] != 0) glDeleteRenderbuffers(2, colours_);
  if (depths_[0] != 0 || depths_[1] != 0) glDeleteRenderbuffers(2, depths_);
  framebuffers_[0] = framebuffers_[1] = colours_[0] = colours_[1] = depths_[0] = depths_[1] = 0;
  active_ = false;
}

}  // namespace platform::vr
