/*
 * Answers the seated runtime's calls with one session over the shared simulated headset, using
 * real GL textures for swap chains and mirrors. The calls build on each other: initialize, create,
 * then chains made for the session, and per frame get_eye_poses, drawing into a chain's current
 * texture, commit_texture_swap_chain and submit_frame. Handles are plain pointers to records the
 * session owns, and the session itself belongs to the static state, so reset ends them all.
 * Functions that take a session compare it with the live one first and answer a mismatch with an
 * error or a default value.
 */
#include "platform/vr/ovr.h"

#include <GL/glew.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/vr/simulated_headset.h"

namespace platform::vr::ovr {

// The slot to draw into next and the slot finished last; committed is -1 until the first commit,
// which submit_frame takes as nothing to show.
struct texture_swap_chain_record {
  std::vector<GLuint> textures;
  int current = 0;
  int committed = -1;
};

struct mirror_texture_record {
  GLuint texture = 0;
};

// Each record sits in its own allocation, so the raw pointers given out as handles survive when
// these vectors grow.
struct session_record {
  std::vector<std::unique_ptr<texture_swap_chain_record>> chains;
  std::vector<std::unique_ptr<mirror_texture_record>> mirrors;
};

namespace {

// Pictures of a swap chain, as many as the runtime cycles through.
constexpr int chain_length = 3;

struct runtime_state {
  bool library_fails = false;
  bool swap_chains_fail = false;
  bool mirror_fails = false;
  // Counts down by one with each submission it makes fail.
  int failing_submissions = 0;
  bool initialised = false;
  std::unique_ptr<session_record> the_session;
  int recentres = 0;
  tracking_origin origin = tracking_origin::eye_level;
  // -1 stands for none yet, since 0 can be a real frame index.
  long long last_submitted = -1;
  long long last_pose_frame = -1;
};

runtime_state& state() {
  static runtime_state s;
  return s;
}

// The null test matters when no session exists: get() is then null too, and a null handle would
// otherwise match.
bool is_session(session s) { return s != nullptr && s == state().the_session.get(); }

// Looks the handle up by address without dereferencing it, so callers may read the chain's fields
// only after this returns true. A null chain matches nothing.
bool owns(session s, texture_swap_chain chain) {
  if (!is_session(s)) return false;
  for (const auto& c : s->chains)
    if (c.get() == chain) return true;
  return false;
}

fov_port display_fov() {
  const auto t = static_cast<float>(vr::simulation::half_fov_tangent);
  return {t, t, t, t};
}

}  // namespace

namespace simulation {

// Replacing the state destroys the session with its chain and mirror records, so handles taken
// earlier must not be used again. The GL textures are not deleted here.
void reset() { state() = runtime_state{}; }
void fail_library(bool fail) { state().library_fails = fail; }
void fail_swap_chains(bool fail) { state().swap_chains_fail = fail; }
void fail_mirror(bool fail) { state().mirror_fails = fail; }
void fail_submissions(int count) { state().failing_submissions = count; }
int get_recentres() { return state().recentres; }
tracking_origin get_tracking_origin() { return state().origin; }
long long get_last_submitted_frame() { return state().last_submitted; }
long long get_last_pose_frame() { return state().last_pose_frame; }
int get_swap_chain_count() { return state().the_session ? static_cast<int>(state().the_session->chains.size()) : 0; }
bool has_session() { return state().the_session != nullptr; }

}  // namespace simulation

result initialize() {
  if (state().library_fails) return error_initialize;
  state().initialised = true;
  return success;
}

result create(session& out, graphics_luid& luid) {
  out = nullptr;
  luid = graphics_luid{};
  // The library is checked before the headset, so a create without initialize reports
  // error_initialize even when no headset is present.
  if (!state().initialised) return error_initialize;
  if (!vr::simulation::is_present()) return error_no_hmd;
  // One session at a time: a second create stands for the same headset.
  if (!state().the_session) state().the_session = std::make_unique<session_record>();
  out = state().the_session.get();
  return success;
}

hmd_desc get_hmd_desc(session s) {
  hmd_desc desc;
  if (!is_session(s)) return desc;
  desc.manufacturer = "Simulation";
  desc.product_name = "Simulated headset";
  desc.default_eye_fov[0] = desc.default_eye_fov[1] = display_fov();
  // The whole display, both eyes side by side: 2 * 160 by 120 gives 320 x 120.
  desc.resolution = {2 * vr::simulation::eye_width, vr::simulation::eye_height};
  return desc;
}

// Scales the eye size by the asked field of view relative to the display's, then by the pixel
// density. With tangents of 1 on all sides and a density of 1.5, across and down are 1 and the
// result is 240 x 180. With left 0.5 and right 1 at density 1, across is 0.75 and the width 120.
// Rounding up avoids falling short by a fraction of a pixel.
sizei get_fov_texture_size(session s, eye, fov_port fov, float pixels_per_display_pixel) {
  if (!is_session(s)) return {};
  const double t = vr::simulation::half_fov_tangent;
  const double across = (fov.left_tan + fov.right_tan) / (2.0 * t);
  const double down = (fov.up_tan + fov.down_tan) / (2.0 * t);
  return {static_cast<int>(std::ceil(vr::simulation::eye_width * across * pixels_per_display_pixel)),
          static_cast<int>(std::ceil(vr::simulation::eye_height * down * pixels_per_display_pixel))};
}

result create_texture_swap_chain_gl(session s, const texture_swap_chain_desc& desc, texture_swap_chain& out) {
  out = nullptr;
  // Only single-sampled textures with one mip level are made, matching the single level 0
  // allocated below.
  if (!is_session(s) || desc.width <= 0 || desc.height <= 0 || desc.sample_count != 1 || desc.mip_levels != 1)
    return error_invalid_parameter;
  if (state().swap_chains_fail) return error_display_lost;
  auto chain = std::make_unique<texture_swap_chain_record>();
  chain->textures.resize(chain_length);
  glGenTextures(chain_length, chain->textures.data());
  for (GLuint t : chain->textures) {
    glBindTexture(GL_TEXTURE_2D, t);
    // The null data pointer allocates storage without filling it, so the contents are undefined
    // until something is drawn.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, desc.width, desc.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  }
  // The 2D binding ends at 0, not at what the caller had bound.
  glBindTexture(GL_TEXTURE_2D, 0);
  // Taken before the move, which leaves chain empty; the record itself stays at the same address.
  out = chain.get();
  s->chains.push_back(std::move(chain));
  return success;
}

result get_texture_swap_chain_length(session s, texture_swap_chain chain, int& length) {
  if (!owns(s, chain)) return error_invalid_parameter;
  length = static_cast<int>(chain->textures.size());
  return success;
}

result get_texture_swap_chain_current_index(session s, texture_swap_chain chain, int& index) {
  if (!owns(s, chain)) return error_invalid_parameter;
  // Stays the same until the next commit, so repeated queries within a frame name the same
  // texture.
  index = chain->current;
  return success;
}

result get_texture_swap_chain_buffer_gl(session s, texture_swap_chain chain, int index, unsigned& texture) {
  if (!owns(s, chain) || index < 0 || index >= static_cast<int>(chain->textures.size()))
    return error_invalid_parameter;
  texture = chain->textures[static_cast<std::size_t>(index)];
  return success;
}

result commit_texture_swap_chain(session s, texture_swap_chain chain) {
  if (!owns(s, chain)) return error_invalid_parameter;
  chain->committed = chain->current;
  // Wraps round the chain of three: the first commit leaves committed 0 and current 1, the third
  // leaves committed 2 and current 0.
  chain->current = (chain->current + 1) % static_cast<int>(chain->textures.size());
  return success;
}

result create_mirror_texture_gl(session s, const mirror_texture_desc& desc, mirror_texture& out) {
  out = nullptr;
  if (!is_session(s) || desc.width <= 0 || desc.height <= 0) return error_invalid_parameter;
  if (state().mirror_fails) return error_display_lost;
  auto mirror = std::make_unique<mirror_texture_record>();
  glGenTextures(1, &mirror->texture);
  glBindTexture(GL_TEXTURE_2D, mirror->texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, desc.width, desc.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  // As with swap chains, the handle is borrowed and the session keeps the record.
  out = mirror.get();
  s->mirrors.push_back(std::move(mirror));
  return success;
}

result get_mirror_texture_buffer_gl(session s, mirror_texture mirror, unsigned& texture) {
  if (!is_session(s) || mirror == nullptr) return error_invalid_parameter;
  texture = mirror->texture;
  return success;
}

result set_tracking_origin_type(session s, tracking_origin origin) {
  if (!is_session(s)) return error_invalid_parameter;
  // Only recorded for get_tracking_origin; the poses from get_eye_poses don't depend on it.
  state().origin = origin;
  return success;
}

result recenter_tracking_origin(session s) {
  if (!is_session(s)) return error_invalid_parameter;
  ++state().recentres;
  return success;
}

eye_render_desc get_render_desc(session s, eye e, fov_port fov) {
  eye_render_desc desc;
  desc.which = e;
  desc.fov = fov;
  // The eye and field of view are already copied, so without a live session the caller gets them
  // back with a zero offset.
  if (!is_session(s)) return desc;
  const double half = vr::simulation::eye_separation / 2.0;
  desc.hmd_to_eye_pose.position.x = static_cast<float>(e == eye_left ? -half : half);
  return desc;
}

void get_eye_poses(session s, long long frame_index, bool, const posef hmd_to_eye_pose[2], posef out[2],
                   double* sensor_sample_time) {
  // Set first, so that a refused call still leaves identity poses; the sample time is then not
  // written.
  out[0] = out[1] = posef{};
  if (!is_session(s)) return;
  state().last_pose_frame = frame_index;
  // One call serves both eyes: a second would advance the frame count and could give the eyes
  // different head poses.
  const head_pose head = vr::simulation::next_pose();
  double r[3][3];
  vr::simulation::rotation_of(head.orientation, r);
  for (int e = 0; e < 2; ++e) {
    const vector3f& o = hmd_to_eye_pose[e].position;
    const double offset[3] = {o.x, o.y, o.z};
    const double base[3] = {head.position.x, head.position.y, head.position.z};
    float p[3];
    for (int row = 0; row < 3; ++row)
      p[row] = static_cast<float>(base[row] + r[row][0] * offset[0] + r[row][1] * offset[1] + r[row][2] * offset[2]);
    out[e].position = {p[0], p[1], p[2]};
    out[e].orientation = {static_cast<float>(head.orientation.x), static_cast<float>(head.orientation.y),
                          static_cast<float>(head.orientation.z), static_cast<float>(head.orientation.w)};
  }
  // The runtime's clock, at 90 frames per second.
  if (sensor_sample_time != nullptr) *sensor_sample_time = static_cast<double>(vr::simulation::get_pose_frames()) / 90.0;
}

matrix4f matrix4f_projection(fov_port fov, float near_z, float far_z, unsigned) {
  double m[4][4];
  // The tangents are passed by name because fov_port stores up and down first, while frustum takes
  // left and right first.
  vr::simulation::frustum(fov.left_tan, fov.right_tan, fov.up_tan, fov.down_tan, near_z, far_z, m);
  matrix4f out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[r][c] = static_cast<float>(m[r][c]);
  return out;
}

result submit_frame(session s, long long frame_index, const layer_eye_fov& layer) {
  if (!is_session(s)) return error_invalid_parameter;
  if (state().failing_submissions > 0) {
    // Used up before the layer is looked at, so even a submission with bad chains consumes one
    // planned failure.
    --state().failing_submissions;
    return error_display_lost;
  }
  // Both eyes are checked before either is recorded, so a bad right eye can't leave a lone left
  // picture behind.
  for (int e = 0; e < 2; ++e)
    if (!owns(s, layer.colour_texture[e]) || layer.colour_texture[e]->committed < 0) return error_invalid_parameter;
  for (int e = 0; e < 2; ++e) {
    const texture_swap_chain_record& chain = *layer.colour_texture[e];
    eye_submission received;
    received.from = runtime::ovr;
    received.eye = e;
    // The caller's own index, not the shared pose count that the other runtime records.
    received.frame = static_cast<std::uint64_t>(frame_index);
    // Reads the committed slot, because current already points at the texture to be drawn next.
    received.picture = vr::simulation::read_texture(chain.textures[static_cast<std::size_t>(chain.committed)]);
    vr::simulation::record_submission(std::move(received));
  }
  // Reached only once both eyes are recorded; a refused frame keeps the earlier index.
  state().last_submitted = frame_index;
  return success;
}

}  // namespace platform::vr::ovr
