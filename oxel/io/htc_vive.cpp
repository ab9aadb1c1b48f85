/*
 * Runs a headset through OpenVR and OpenGL, from connecting to the runtime to handing over
 * finished pictures. After initialise, a frame goes through update_tracking, then for each eye
 * begin_eye, the application's drawing and resolve_eye_framebuffer, and last submit. The steps
 * share the head matrix, the per-eye projections and the per-eye targets, where index 0 is the
 * left eye and 1 the right. A current GL context is needed wherever targets are made, drawn or
 * resolved.
 */
#include "oxel/io/htc_vive.h"

#include <GL/glew.h>

#include <cstdio>

#include "oxel/log_stream.h"

namespace vr = platform::vr::openvr;

htc_vive::htc_vive() : headset_module("io.htc_vive", "openvr") {}

// Copies three rows and leaves the fourth as a default-constructed matrix4 has it, so the bottom
// row 0 0 0 1 rests on that default. Translation stays in the last column: m[0][3] becomes out(0,
// 3).
htc_vive::matrix4 htc_vive::to_matrix(const vr::matrix34& m) {
  matrix4 out;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) out(r, c) = m.m[r][c];
  return out;
}

htc_vive::matrix4 htc_vive::to_matrix(const vr::matrix44& m) {
  matrix4 out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out(r, c) = m.m[r][c];
  return out;
}

int htc_vive::initialise() {
  // Stays false until both interfaces are there, so any early return leaves the module reported as
  // not initialised.
  initialised_ = false;
  vr::init_error error = vr::init_none;
  vr::init_internal2(error, vr::application_type::scene, nullptr);
  // Interfaces taken under an earlier start are not used again.
  system_ = nullptr;
  compositor_ = nullptr;
  init_token_ = vr::get_init_token();
  if (error == vr::init_none) {
    // A version the runtime does not know shuts it down again and sets an error, so that both
    // kinds of failure go through the one message below.
    if (vr::is_interface_version_valid(vr::system_version)) {
      system_ = static_cast<vr::system_interface*>(vr::get_generic_interface(vr::system_version, error));
    } else {
      vr::shutdown_internal();
      error = vr::init_interface_not_found;
    }
  }
  if (error != vr::init_none) {
    system_ = nullptr;
    char text[1024];
    std::snprintf(text, sizeof text, "Unable to init VR runtime: %s", vr::get_init_error_as_english_description(error));
    oxel::log_info.begin_message(channel()) << "Compositor initialization failed. See log file for details" << text
                                            << oxel::log_end;
  }
  // Comes before the early return on purpose of order: with no system interface it fills the eye
  // matrices with identities, so the getters do not keep those of an earlier start.
  compute_projections();
  if (system_ == nullptr) return -1;

  system_->get_recommended_render_target_size(render_width_, render_height_);
  const int w = static_cast<int>(render_width_), h = static_cast<int>(render_height_);
  // A second start makes the targets again at the size it recommends.
  for (render_target& target : targets_) delete_render_target(target);
  const bool left_made = create_render_target(w, h, targets_[0]);
  const bool right_made = create_render_target(w, h, targets_[1]);
  if (!left_made || !right_made)
    oxel::log_info.begin_message(channel()) << "Failed to create Frame Buffers." << oxel::log_end;

  vr::init_error compositor_error = vr::init_none;
  compositor_ = static_cast<vr::compositor_interface*>(vr::get_generic_interface(vr::compositor_version, compositor_error));
  if (compositor_ == nullptr) {
    oxel::log_info.begin_message(channel()) << "Compositor initialization failed." << oxel::log_end;
    return -1;
  }
  oxel::log_info.begin_message(channel()) << "HTC Vive initialized successfully" << oxel::log_end;
  initialised_ = true;
  update_ui();
  return 0;
}

void htc_vive::compute_projections() {
  for (int e = 0; e < 2; ++e) {
    const vr::eye eye = e == 0 ? vr::eye_left : vr::eye_right;
    if (system_ == nullptr) {
      projection_[e] = matrix4::identity();
      eye_from_head_[e] = matrix4::identity();
      continue;
    }
    projection_[e] = to_matrix(
        system_->get_projection_matrix(eye, static_cast<float>(near_plane_), static_cast<float>(far_plane_)));
    // The runtime gives eye to head, and the view needs head to eye. An eye sitting at x = +0.03
    // in head space becomes a shift of -0.03.
    eye_from_head_[e] = to_matrix(system_->get_eye_to_head_transform(eye)).inverse_affine();
  }
}

// Makes two framebuffers for an eye: a multisampled one to draw into and a single-sample one whose
// ordinary 2D texture can be handed on. All bindings it changes are put back to 0, not to what
// they were before.
bool htc_vive::create_render_target(int width, int height, render_target& target) {
  glGenFramebuffers(1, &target.render_framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, target.render_framebuffer);

  glGenRenderbuffers(1, &target.depth_buffer);
  glBindRenderbuffer(GL_RENDERBUFFER, target.depth_buffer);
  // The sample count must equal that of the colour texture below, or the framebuffer is
  // incomplete.
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_DEPTH_COMPONENT, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.depth_buffer);

  glGenTextures(1, &target.render_texture);
  glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, target.render_texture);
  // GL_TRUE asks for fixed sample locations, which OpenGL requires when a multisample texture is
  // attached together with a renderbuffer.
  glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, 4, GL_RGBA8, width, height, GL_TRUE);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, target.render_texture, 0);

  glGenFramebuffers(1, &target.resolve_framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, target.resolve_framebuffer);

  glGenTextures(1, &target.resolve_texture);
  glBindTexture(GL_TEXTURE_2D, target.resolve_texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  // Only level 0 is ever given storage; this limit and the filter without mipmaps keep the texture
  // complete for sampling.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.resolve_texture, 0);

  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  return complete;
}

void htc_vive::delete_render_target(render_target& target) {
  if (target.render_framebuffer != 0) glDeleteFramebuffers(1, &target.render_framebuffer);
  if (target.resolve_framebuffer != 0) glDeleteFramebuffers(1, &target.resolve_framebuffer);
  if (target.depth_buffer != 0) glDeleteRenderbuffers(1, &target.depth_buffer);
  if (target.render_texture != 0) glDeleteTextures(1, &target.render_texture);
  if (target.resolve_texture != 0) glDeleteTextures(1, &target.resolve_texture);
  // Back to zeros, so a second call deletes nothing and cannot hit names that GL has since given
  // to other objects.
  target = render_target{};
}

void htc_vive::update_tracking() {
  if (system_ == nullptr) return;
  vr::event event;
  while (system_->poll_next_event(event)) {
  }
  // Blocks until the compositor wants the next frame, which paces the caller's loop. Without a
  // compositor the poses stay as they were.
  if (compositor_ != nullptr)
    compositor_->wait_get_poses(poses_.data(), vr::max_tracked_devices, nullptr, 0);
  // A device whose pose is not valid keeps its last valid matrix, so lost tracking freezes it in
  // place.
  for (std::size_t d = 0; d < poses_.size(); ++d)
    if (poses_[d].pose_is_valid) devices_[d] = to_matrix(poses_[d].device_to_absolute);
  // The pose maps head to tracking space; its inverse maps tracking space to head. A head raised
  // 1.7 without rotation gives a shift of -1.7 in y.
  if (poses_[vr::hmd_device].pose_is_valid) head_ = devices_[vr::hmd_device].inverse();

  double near_plane = near_plane_, far_plane = far_plane_;
  configured_planes(near_plane, far_plane);
  // Exact comparison works here because the values are copied from the configuration, not
  // calculated, so unchanged planes cost no recomputation.
  if (near_plane != near_plane_ || far_plane != far_plane_) {
    near_plane_ = near_plane;
    far_plane_ = far_plane;
    compute_projections();
  }
}

void htc_vive::begin_eye(bool left, matrix4& projection, matrix4& view) {
  const render_target& target = targets_[left ? 0 : 1];
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glEnable(GL_MULTISAMPLE);
  glBindFramebuffer(GL_FRAMEBUFFER, target.render_framebuffer);
  glViewport(0, 0, static_cast<GLsizei>(render_width_), static_cast<GLsizei>(render_height_));
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  projection = projection_[left ? 0 : 1];
  // Applied from right to left: tracking space to head, then head to eye. With an unrotated head
  // at height 1.7 and an eye at x = +0.03, the point (0, 1.7, -1) becomes (-0.03, 0, -1).
  view = eye_from_head_[left ? 0 : 1] * head_;
}

void htc_vive::resolve_eye_framebuffer(bool left) {
  const render_target& target = targets_[left ? 0 : 1];
  const auto w = static_cast<GLint>(render_width_), h = static_cast<GLint>(render_height_);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_MULTISAMPLE);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target.render_framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.resolve_framebuffer);
  // Both rectangles are the same size, as OpenGL demands when the source is multisampled. Only
  // colour is copied; GL_LINEAR is not allowed for depth.
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

// Sends what the resolve textures hold at this moment, so both eyes must have been resolved first.
// Does nothing unless both interfaces are present.
void htc_vive::submit() {
  if (system_ == nullptr || compositor_ == nullptr) return;
  for (int e = 0; e < 2; ++e) {
    vr::texture picture;
    picture.handle = targets_[e].resolve_texture;
    picture.type = vr::texture_type::opengl;
    picture.colours = vr::colour_space::gamma;
    compositor_->submit(e == 0 ? vr::eye_left : vr::eye_right, picture, nullptr, vr::submit_default);
  }
}
