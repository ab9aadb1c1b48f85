#pragma once

#include <cstdint>
#include <string>

// The room-scale headset runtime as the headset module calls it: start-up as
// a scene application, the system interface (render size, eye matrices,
// events) and the compositor (tracked poses, eye submission), reached by
// their interface version names. This build runs it over the simulated
// headset (platform/vr/simulated_headset.h).
namespace platform::vr::openvr {

constexpr const char* system_version = "IVRSystem_019";
constexpr const char* compositor_version = "IVRCompositor_022";
constexpr std::uint32_t max_tracked_devices = 64;
// The headset's own index among the tracked devices.
constexpr std::uint32_t hmd_device = 0;

enum init_error : int {
  init_none = 0,
  init_interface_not_found = 105,
  init_hmd_not_found = 108,
};

enum compositor_error : int {
  compositor_none = 0,
  compositor_texture_invalid = 103,
  compositor_not_ready = 108,
};

enum class application_type { scene = 1 };
enum eye : int { eye_left = 0, eye_right = 1 };

// Row-major, as the runtime hands them out.
struct matrix34 {
  float m[3][4] = {};
};
struct matrix44 {
  float m[4][4] = {};
};

struct tracked_pose {
  matrix34 device_to_absolute;
  bool pose_is_valid = false;
  bool device_is_connected = false;
};

struct event {
  std::uint32_t type = 0;
  std::uint32_t device = 0;
};

enum class texture_type { opengl = 1 };
enum class colour_space { automatic = 0, gamma = 1, linear = 2 };
struct texture {
  std::uintptr_t handle = 0;  // a GL texture name
  texture_type type = texture_type::opengl;
  colour_space colours = colour_space::automatic;
};
// Part of a texture in 0..1 coordinates; no bounds means all of it.
struct texture_bounds {
  float u_min = 0.0f, v_min = 0.0f, u_max = 1.0f, v_max = 1.0f;
};
enum submit_flags : int { submit_default = 0 };

class system_interface {
 public:
  void get_recommended_render_target_size(std::uint32_t& width, std::uint32_t& height) const;
  // The eye's GL projection for these clip planes.
  matrix44 get_projection_matrix(eye e, float near_z, float far_z) const;
  // Where the eye stands in head coordinates.
  matrix34 get_eye_to_head_transform(eye e) const;
  // The next queued event; false when the queue is empty.
  bool poll_next_event(event& e);
};

class compositor_interface {
 public:
  // The poses of the next frame for the first `render_count` devices.
  compositor_error wait_get_poses(tracked_pose* render_poses, std::uint32_t render_count, tracked_pose* game_poses,
                                  std::uint32_t game_count);
  // Hands one eye's picture to the headset; the texture's GL context must be current.
  compositor_error submit(eye e, const texture& t, const texture_bounds* bounds = nullptr,
                          submit_flags flags = submit_default);
};

// Starts the runtime; the token changes with every start (cached interfaces
// are taken again when it does). `error` is init_none on success.
std::uint32_t init_internal2(init_error& error, application_type type, const char* startup_info);
void shutdown_internal();
bool is_interface_version_valid(const char* version);
// The interface of that version (system_interface or compositor_interface), or null.
void* get_generic_interface(const char* version, init_error& error);
std::uint32_t get_init_token();
const char* get_init_error_as_english_description(init_error error);

namespace simulation {

// The runtime as it starts: nothing hidden, the simulated eye size, no event.
void reset();
// An interface version the runtime does not offer.
void hide_interface(const std::string& version);
void set_render_size(std::uint32_t width, std::uint32_t height);
void queue_event(std::uint32_t type);
int get_queued_events();
// How often an eye projection was asked for.
int get_projection_requests();
bool is_running();
// The last submitted texture's bounds and colour space.
bool last_submission_had_bounds();
colour_space last_colour_space();

}  // namespace simulation
}  // namespace platform::vr::openvr
