/*
 * Draws to an Oculus headset through the OVR library. After initialise has opened the session and
 * made the buffers, each frame runs prepare_frame, then begin_eye and commit_eye_texture for each
 * eye, then submit. prepare_frame stores the eye poses and their sample time; begin_eye turns the
 * poses into views, and submit sends the same values back so the runtime knows which pose was
 * drawn. A null session_ means there is no headset, and prepare_frame, submit and recentring then
 * do nothing.
 */
#include "oxel/io/oculus_rift.h"

#include <GL/glew.h>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/log_stream.h"
#include "platform/window/window.h"

namespace ovr = platform::vr::ovr;

namespace {

using vector3 = oxel::math::vector<3, double>;

// The right-handed view from `eye` towards `target`.
headset_module::matrix4 look_at(const vector3& eye, const vector3& target, const vector3& up) {
  // Eye and target must differ, and the direction between them must not be parallel to up, or a
  // vector of length zero would be normalised.
  const vector3 f = oxel::math::normalized(vector3(target - eye));
  const vector3 s = oxel::math::normalized(oxel::math::cross(f, up));
  // Recomputed from the other two axes, so the three stay at right angles even if up was tilted.
  // Forward (0, 0, -1) with up (0, 1, 0) gives s = (1, 0, 0) and u = (0, 1, 0).
  const vector3 u = oxel::math::cross(s, f);
  headset_module::matrix4 m;
  // The axes go into rows, not columns, because a view matrix holds the inverse of the eye's
  // rotation. The third row is negated since the eye looks along -z. The fourth row is not
  // written, so it stays as the default constructor left it.
  for (int c = 0; c < 3; ++c) {
    m(0, c) = s[c];
    m(1, c) = u[c];
    m(2, c) = -f[c];
  }
  // Moves the eye to the origin: an upright eye at (0, 2, 0) gets -2 in the second row. The third
  // term is positive because its row already holds -f.
  m(0, 3) = -oxel::math::dot(s, eye);
  m(1, 3) = -oxel::math::dot(u, eye);
  m(2, 3) = oxel::math::dot(f, eye);
  return m;
}

}  // namespace

oculus_rift::oculus_rift() : headset_module("io.oculus_rift", "oculus") {}

void oculus_rift::add_page_items(oxel::oglui::container& page) {
  // on_page_event receives this button's offset without the base id.
  page.add_item(new oxel::oglui::button("re-center", get_base_id() + recenter_button));
}

void oculus_rift::on_page_event(int offset, const oxel::oglui::event&) {
  if (offset == recenter_button && session_ != nullptr) ovr::recenter_tracking_origin(session_);
}

void oculus_rift::recenter() {
  if (session_ != nullptr) ovr::recenter_tracking_origin(session_);
}

// Each step needs the ones before it, and the first to fail returns -1 with ready_ false.
int oculus_rift::initialise() {
  if (!ovr::succeeded(ovr::initialize())) {
    ready_ = false;
    oxel::log_error.begin_message(channel()) << "Oculus VR HMD - failed to initialize OVR library" << oxel::log_end;
    return -1;
  }
  ovr::graphics_luid luid;
  if (!ovr::succeeded(ovr::create(session_, luid))) {
    ready_ = false;
    // The other methods take a null session as the sign that there is no headset, so a failed
    // create must leave it null.
    session_ = nullptr;
    oxel::log_info.begin_message(channel()) << "Oculus VR HMD - no device detected" << oxel::log_end;
    return -1;
  }
  // Read before the buffers are made: it supplies the fields of view that size them and that
  // begin_eye and submit use later, and the resolution for the mirror.
  description_ = ovr::get_hmd_desc(session_);
  oxel::log_info.begin_message(channel()) << "Oculus VR HMD - detected and initialized : " << description_.manufacturer
                                          << " - " << description_.product_name << oxel::log_end;

  for (int e = 0; e < 2; ++e) {
    const ovr::eye which = e == 0 ? ovr::eye_left : ovr::eye_right;
    // A density of 1.0 asks for one texture pixel per display pixel at the centre of the view.
    const ovr::sizei size = ovr::get_fov_texture_size(session_, which, description_.default_eye_fov[e], 1.0f);
    if (!create_eye_buffer(which, size, eyes_[e])) {
      ready_ = false;
      oxel::log_warning.begin_message(channel()) << "Failed to create texture." << oxel::log_end;
      return -1;
    }
  }

  mirror_desc_ = ovr::mirror_texture_desc{};
  mirror_desc_.format = ovr::texture_format::r8g8b8a8_unorm_srgb;
  // Half the headset's size each way: 2160 x 1200 would give a mirror of 1080 x 600.
  mirror_desc_.width = description_.resolution.w / 2;
  mirror_desc_.height = description_.resolution.h / 2;
  if (!ovr::succeeded(ovr::create_mirror_texture_gl(session_, mirror_desc_, mirror_))) {
    ready_ = false;
    oxel::log_warning.begin_message(channel()) << "Failed to create mirror texture." << oxel::log_end;
    return -1;
  }
  unsigned mirror_texture = 0;
  ovr::get_mirror_texture_buffer_gl(session_, mirror_, mirror_texture);
  // The mirror is attached for reading only, so its picture can be copied from this framebuffer.
  // It needs colour alone, hence no depth attachment.
  glGenFramebuffers(1, &mirror_framebuffer_);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, mirror_framebuffer_);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mirror_texture, 0);
  glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);

  // The headset paces the frames, not the monitor.
  platform::window::set_swap_interval(0);
  ovr::set_tracking_origin_type(session_, ovr::tracking_origin::floor_level);
  ovr::recenter_tracking_origin(session_);
  // Set before update_ui, so that is_initialised already answers true while the page refreshes.
  ready_ = true;
  update_ui();
  return 0;
}

// Resets out first, so after a failure the swap chain is null and the framebuffer and depth
// texture are 0. begin_eye and commit_eye_texture test for that null.
bool oculus_rift::create_eye_buffer(ovr::eye, ovr::sizei size, eye_buffer& out) {
  out = eye_buffer{};
  out.size = size;
  ovr::texture_swap_chain_desc desc;
  desc.type = ovr::texture_type::texture_2d;
  desc.format = ovr::texture_format::r8g8b8a8_unorm_srgb;
  desc.array_size = 1;
  desc.width = size.w;
  desc.height = size.h;
  desc.mip_levels = 1;
  desc.sample_count = 1;
  desc.static_image = false;
  desc.bind_flags = ovr::bind_render_target;
  if (!ovr::succeeded(ovr::create_texture_swap_chain_gl(session_, desc, out.swap_chain)) || out.swap_chain == nullptr) {
    out.swap_chain = nullptr;
    return false;
  }
  int length = 0;
  ovr::get_texture_swap_chain_length(session_, out.swap_chain, length);
  // A swap chain rotates through several textures, and filtering and wrapping belong to each
  // texture, so all of them are set up.
  for (int i = 0; i < length; ++i) {
    unsigned texture = 0;
    ovr::get_texture_swap_chain_buffer_gl(session_, out.swap_chain, i, texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  // Left without attachments here, because the colour texture changes from frame to frame;
  // begin_eye attaches the current one.
  glGenFramebuffers(1, &out.framebuffer);

  glGenTextures(1, &out.depth_texture);
  glBindTexture(GL_TEXTURE_2D, out.depth_texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Passing no data only reserves the storage. The size must match the colour textures, since both
  // are drawn through one framebuffer.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, size.w, size.h, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  return true;
}

void oculus_rift::prepare_frame() {
  if (session_ == nullptr) return;
  ovr::posef offsets[2];
  for (int e = 0; e < 2; ++e) {
    const ovr::eye which = e == 0 ? ovr::eye_left : ovr::eye_right;
    // Asked anew for each frame because the eye offsets follow the headset's lens spacing, which
    // the wearer can change.
    render_desc_[e] = ovr::get_render_desc(session_, which, description_.default_eye_fov[e]);
    offsets[e] = render_desc_[e].hmd_to_eye_pose;
  }
  // Uses the frame index that submit will pass on, so both calls speak of the same frame. The
  // sample time is kept for submit as well.
  ovr::get_eye_poses(session_, frame_index_, true, offsets, eye_poses_, &sensor_sample_time_);
}

// Made for column vectors. A quarter turn about y has w = y = 0.7071, so m(0, 2) = 2 * 0.5 = 1,
// m(2, 0) = -1 and m(0, 0) = 0: +z turns to +x. A quaternion of length n scales the result by n
// squared.
oxel::math::matrix<4, 4, float> oculus_rift::rotation_matrix(const ovr::quatf& q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  oxel::math::matrix<4, 4, float> m;
  m(0, 0) = w * w + x * x - y * y - z * z;
  m(0, 1) = 2 * (x * y - z * w);
  m(0, 2) = 2 * (x * z + y * w);
  m(1, 0) = 2 * (x * y + z * w);
  m(1, 1) = w * w - x * x + y * y - z * z;
  m(1, 2) = 2 * (y * z - x * w);
  m(2, 0) = 2 * (x * z - y * w);
  m(2, 1) = 2 * (y * z + x * w);
  m(2, 2) = w * w - x * x - y * y + z * z;
  return m;
}

oculus_rift::eye_axes oculus_rift::axes_of(const ovr::quatf& q) {
  const oxel::math::matrix<4, 4, float> r = rotation_matrix(q);
  const auto up = r.transform(oxel::math::vector<4, float>(0.0f, 1.0f, 0.0f, 1.0f));
  // An unturned eye looks along -z; after the quarter turn about y it looks along -x.
  const auto forward = r.transform(oxel::math::vector<4, float>(0.0f, 0.0f, -1.0f, 1.0f));
  return {vector3(up[0], up[1], up[2]), vector3(forward[0], forward[1], forward[2])};
}

// Needs the poses of a preceding prepare_frame. The current texture is looked up on each call
// because every commit moves the chain on to another one.
void oculus_rift::begin_eye(bool left, matrix4& projection, matrix4& view) {
  configured_planes(near_plane_, far_plane_);
  const int e = left ? 0 : 1;
  const eye_buffer& buffer = eyes_[e];
  // Without a swap chain this stays 0, and attaching texture 0 means no colour attachment.
  unsigned colour = 0;
  if (buffer.swap_chain != nullptr) {
    int index = 0;
    ovr::get_texture_swap_chain_current_index(session_, buffer.swap_chain, index);
    ovr::get_texture_swap_chain_buffer_gl(session_, buffer.swap_chain, index, colour);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, buffer.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, buffer.depth_texture, 0);
  glViewport(0, 0, buffer.size.w, buffer.size.h);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const ovr::posef& pose = eye_poses_[e];
  const eye_axes axes = axes_of(pose.orientation);
  const vector3 position(pose.position.x, pose.position.y, pose.position.z);
  // The target lies one step ahead of the eye; only its direction matters, as look_at normalises
  // the difference.
  view = look_at(position, position + axes.forward, axes.up);
  const ovr::matrix4f p = ovr::matrix4f_projection(description_.default_eye_fov[e], static_cast<float>(near_plane_),
                                                   static_cast<float>(far_plane_), ovr::projection_none);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) projection(r, c) = p.m[r][c];
}

void oculus_rift::commit_eye_texture(bool left) {
  const eye_buffer& buffer = eyes_[left ? 0 : 1];
  glBindFramebuffer(GL_FRAMEBUFFER, buffer.framebuffer);
  // Detached before the commit, since the committed texture then belongs to the runtime and must
  // not stay attached for drawing.
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
  if (buffer.swap_chain != nullptr) ovr::commit_texture_swap_chain(session_, buffer.swap_chain);
}

void oculus_rift::submit() {
  if (session_ == nullptr) return;
  ovr::layer_eye_fov layer;
  // OpenGL puts a texture's first row at the bottom; without this the runtime would take the
  // picture as upside down.
  layer.texture_origin_at_bottom_left = true;
  for (int e = 0; e < 2; ++e) {
    layer.colour_texture[e] = eyes_[e].swap_chain;
    layer.viewport[e] = {0, 0, eyes_[e].size.w, eyes_[e].size.h};
    layer.fov[e] = description_.default_eye_fov[e];
    // The poses the eyes were drawn with, which the runtime needs to correct for head movement
    // since then.
    layer.render_pose[e] = eye_poses_[e];
  }
  layer.sensor_sample_time = sensor_sample_time_;
  const bool shown = ovr::succeeded(ovr::submit_frame(session_, frame_index_, layer));
  // The eye framebuffer commit_eye_texture left bound goes either way: the window's
  // own drawing follows.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // After a failed submit the index stays, so the next frame uses the same number again.
  if (!shown) return;
  ready_ = true;
  ++frame_index_;
}
