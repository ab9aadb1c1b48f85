#pragma once

#include <cstdint>
#include <string>

// The seated headset runtime as the headset module calls it: the library's
// start-up, a session with the headset, its description, texture swap chains
// the eyes are drawn into, a mirror texture, the tracking origin, eye poses
// and projections, and the frame submission. This build runs it over the
// simulated headset (platform/vr/simulated_headset.h); its swap chains and
// mirror are GL textures of the context current when they are made.
namespace platform::vr::ovr {

using result = int;
constexpr result success = 0;
constexpr result error_initialize = -3000;
constexpr result error_no_hmd = -6000;
constexpr result error_invalid_parameter = -1005;
constexpr result error_texture_swap_chain_full = -1011;
constexpr result error_display_lost = -6003;
inline bool succeeded(result r) { return r >= 0; }

enum eye : int { eye_left = 0, eye_right = 1 };

struct session_record;
using session = session_record*;
struct texture_swap_chain_record;
using texture_swap_chain = texture_swap_chain_record*;
struct mirror_texture_record;
using mirror_texture = mirror_texture_record*;

struct graphics_luid {
  char reserved[8] = {};
};
struct sizei {
  int w = 0;
  int h = 0;
};
struct recti {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};
// Tangents of the half angles of a field of view.
struct fov_port {
  float up_tan = 0.0f;
  float down_tan = 0.0f;
  float left_tan = 0.0f;
  float right_tan = 0.0f;
};
struct vector3f {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};
struct quatf {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};
struct posef {
  quatf orientation;
  vector3f position;
};
// Row-major.
struct matrix4f {
  float m[4][4] = {};
};

struct hmd_desc {
  std::string manufacturer;
  std::string product_name;
  fov_port default_eye_fov[2];
  sizei resolution;
};

enum class texture_type { texture_2d = 0 };
enum class texture_format { r8g8b8a8_unorm_srgb = 1 };
enum texture_misc : unsigned { misc_none = 0 };
enum texture_bind : unsigned { bind_none = 0, bind_render_target = 1 };
struct texture_swap_chain_desc {
  texture_type type = texture_type::texture_2d;
  texture_format format = texture_format::r8g8b8a8_unorm_srgb;
  int array_size = 1;
  int width = 0;
  int height = 0;
  int mip_levels = 1;
  int sample_count = 1;
  // False: a picture shown on the headset, drawn anew each frame.
  bool static_image = false;
  unsigned misc_flags = misc_none;
  unsigned bind_flags = bind_none;
};
struct mirror_texture_desc {
  texture_format format = texture_format::r8g8b8a8_unorm_srgb;
  int width = 0;
  int height = 0;
  unsigned misc_flags = misc_none;
};

enum class tracking_origin { eye_level = 0, floor_level = 1 };

struct eye_render_desc {
  eye which = eye_left;
  fov_port fov;
  // The eye's place in head coordinates.
  posef hmd_to_eye_pose;
};

enum projection_options : unsigned { projection_none = 0 };

// One layer of both eyes; the pictures' origin is their bottom left corner.
struct layer_eye_fov {
  bool texture_origin_at_bottom_left = true;
  texture_swap_chain colour_texture[2] = {nullptr, nullptr};
  recti viewport[2];
  fov_port fov[2];
  posef render_pose[2];
  double sensor_sample_time = 0.0;
};

result initialize();
result create(session& out, graphics_luid& luid);
hmd_desc get_hmd_desc(session s);
sizei get_fov_texture_size(session s, eye e, fov_port fov, float pixels_per_display_pixel);
result create_texture_swap_chain_gl(session s, const texture_swap_chain_desc& desc, texture_swap_chain& out);
result get_texture_swap_chain_length(session s, texture_swap_chain chain, int& length);
result get_texture_swap_chain_current_index(session s, texture_swap_chain chain, int& index);
result get_texture_swap_chain_buffer_gl(session s, texture_swap_chain chain, int index, unsigned& texture);
// Marks the current texture as drawn and moves on to the next.
result commit_texture_swap_chain(session s, texture_swap_chain chain);
result create_mirror_texture_gl(session s, const mirror_texture_desc& desc, mirror_texture& out);
result get_mirror_texture_buffer_gl(session s, mirror_texture mirror, unsigned& texture);
result set_tracking_origin_type(session s, tracking_origin origin);
result recenter_tracking_origin(session s);
eye_render_desc get_render_desc(session s, eye e, fov_port fov);
// Both eyes' poses for the frame: the head's pose moved by each eye's offset.
void get_eye_poses(session s, long long frame_index, bool latency_marker, const posef hmd_to_eye_pose[2],
                   posef out[2], double* sensor_sample_time);
matrix4f matrix4f_projection(fov_port fov, float near_z, float far_z, unsigned options);
// Shows the layer's last committed pictures for the frame.
result submit_frame(session s, long long frame_index, const layer_eye_fov& layer);

namespace simulation {

// The runtime as it starts: no session, no failure, no record.
void reset();
// The library itself fails to start.
void fail_library(bool fail);
void fail_swap_chains(bool fail);
void fail_mirror(bool fail);
// The next frame submissions fail (display lost).
void fail_submissions(int count);
int get_recentres();
tracking_origin get_tracking_origin();
// The frame indices of the submissions received and of the last eye poses asked for.
long long get_last_submitted_frame();
long long get_last_pose_frame();
int get_swap_chain_count();
bool has_session();

}  // namespace simulation
}  // namespace platform::vr::ovr
