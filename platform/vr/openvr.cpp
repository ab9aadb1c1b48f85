/*
 * Answers the room-scale runtime's calls from one process-wide state and the shared simulated
 * headset. A successful init_internal2 sets the running flag; only then does get_generic_interface
 * hand out the two interface objects, which hold no data of their own. A frame starts with
 * wait_get_poses, which advances the shared frame count, and goes on with one submit per eye,
 * which reads the texture back and records it under that count. Both compositor calls refuse while
 * the runtime is stopped, whereas the system interface's methods answer regardless.
 */
#include "platform/vr/openvr.h"

#include <cstring>
#include <set>

#include "platform/vr/simulated_headset.h"

namespace platform::vr::openvr {

namespace {

struct runtime_state {
  bool running = false;
  // Raised by each successful start and kept through shutdown and reset, so a cached value tells
  // an old start from a new one.
  std::uint32_t token = 0;
  std::set<std::string> hidden;
  std::uint32_t width = vr::simulation::eye_width;
  std::uint32_t height = vr::simulation::eye_height;
  int queued_events = 0;
  int projection_requests = 0;
  bool had_bounds = false;
  colour_space colours = colour_space::automatic;
};

runtime_state& state() {
  static runtime_state s;
  return s;
}

// Static objects, so pointers handed out stay valid after a shutdown and a restart.
system_interface the_system;
compositor_interface the_compositor;

}  // namespace

namespace simulation {

void reset() {
  // The start token keeps counting, as it does across starts of a process.
  const std::uint32_t token = state().token;
  state() = runtime_state{};
  // Without this a reset at token 3 would make the next start return 1 again instead of 4.
  state().token = token;
}
void hide_interface(const std::string& version) { state().hidden.insert(version); }
void set_render_size(std::uint32_t width, std::uint32_t height) {
  state().width = width;
  state().height = height;
}
// Only the number of events is kept, not their type; poll_next_event hands each out as a default
// event.
void queue_event(std::uint32_t) { ++state().queued_events; }
int get_queued_events() { return state().queued_events; }
int get_projection_requests() { return state().projection_requests; }
bool is_running() { return state().running; }
bool last_submission_had_bounds() { return state().had_bounds; }
colour_space last_colour_space() { return state().colours; }

}  // namespace simulation

void system_interface::get_recommended_render_target_size(std::uint32_t& width, std::uint32_t& height) const {
  width = state().width;
  height = state().height;
}

matrix44 system_interface::get_projection_matrix(eye, float near_z, float far_z) const {
  ++state().projection_requests;
  const double t = vr::simulation::half_fov_tangent;
  double m[4][4];
  // Four equal tangents give a symmetric frustum, so both eyes get the same matrix and the eye
  // argument has no effect.
  vr::simulation::frustum(t, t, t, t, near_z, far_z, m);
  matrix44 out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[r][c] = static_cast<float>(m[r][c]);
  return out;
}

matrix34 system_interface::get_eye_to_head_transform(eye e) const {
  matrix34 out;
  out.m[0][0] = out.m[1][1] = out.m[2][2] = 1.0f;
  const double half = vr::simulation::eye_separation / 2.0;
  // The rotation stays the identity and only x moves: 0.064 / 2 puts the left eye at -0.032 and
  // the right at +0.032.
  out.m[0][3] = static_cast<float>(e == eye_left ? -half : half);
  return out;
}

bool system_interface::poll_next_event(event& e) {
  if (state().queued_events == 0) return false;
  --state().queued_events;
  e = event{};
  return true;
}

compositor_error compositor_interface::wait_get_poses(tracked_pose* render_poses, std::uint32_t render_count,
                                                      tracked_pose* game_poses, std::uint32_t game_count) {
  if (!state().running) return compositor_not_ready;
  // Asked for once per call, because next_pose advances the frame count; both arrays are filled
  // from this one pose.
  const head_pose pose = vr::simulation::next_pose();
  tracked_pose head;
  head.device_is_connected = true;
  head.pose_is_valid = pose.valid;
  double r[3][3];
  vr::simulation::rotation_of(pose.orientation, r);
  const double t[3] = {pose.position.x, pose.position.y, pose.position.z};
  for (int row = 0; row < 3; ++row) {
    for (int c = 0; c < 3; ++c) head.device_to_absolute.m[row][c] = static_cast<float>(r[row][c]);
    head.device_to_absolute.m[row][3] = static_cast<float>(t[row]);
  }
  // Slots other than the headset's get a default pose, neither connected nor valid. A count of 0
  // leaves its array untouched.
  for (std::uint32_t i = 0; i < render_count; ++i) render_poses[i] = i == hmd_device ? head : tracked_pose{};
  for (std::uint32_t i = 0; i < game_count; ++i) game_poses[i] = i == hmd_device ? head : tracked_pose{};
  return compositor_none;
}

compositor_error compositor_interface::submit(eye e, const texture& t, const texture_bounds* bounds, submit_flags) {
  if (!state().running) return compositor_not_ready;
  if (t.type != texture_type::opengl) return compositor_texture_invalid;
  eye_submission received;
  received.from = runtime::openvr;
  received.eye = e == eye_left ? 0 : 1;
  // The count at the latest pose request, so both eyes submitted after one wait carry the same
  // frame number.
  received.frame = vr::simulation::get_pose_frames();
  received.picture = vr::simulation::read_texture(static_cast<unsigned>(t.handle));
  // An empty picture is how read_texture reports a name it can't read. Leaving here keeps the
  // bounds and colour space of the last accepted submission.
  if (received.picture.rgba.empty()) return compositor_texture_invalid;
  state().had_bounds = bounds != nullptr;
  state().colours = t.colours;
  vr::simulation::record_submission(std::move(received));
  return compositor_none;
}

std::uint32_t init_internal2(init_error& error, application_type, const char*) {
  if (!vr::simulation::is_present()) {
    error = init_hmd_not_found;
    return 0;
  }
  error = init_none;
  state().running = true;
  // Incremented before it is returned, so the first start yields 1 and differs from the 0 of a
  // failed start.
  return ++state().token;
}

void shutdown_internal() { state().running = false; }

bool is_interface_version_valid(const char* version) {
  // The null test must come first, since the lookup in hidden builds a std::string from version.
  if (version == nullptr || !state().running || state().hidden.count(version) != 0) return false;
  return std::strcmp(version, system_version) == 0 || std::strcmp(version, compositor_version) == 0;
}

void* get_generic_interface(const char* version, init_error& error) {
  if (!is_interface_version_valid(version)) {
    error = init_interface_not_found;
    return nullptr;
  }
  error = init_none;
  if (std::strcmp(version, system_version) == 0) return &the_system;
  // The validity check let only two names through, so what isn't the system interface is the
  // compositor.
  return &the_compositor;
}

std::uint32_t get_init_token() { return state().token; }

const char* get_init_error_as_english_description(init_error error) {
  switch (error) {
    case init_none: return "No error (0)";
    case init_interface_not_found: return "Interface version not offered (105)";
    case init_hmd_not_found: return "No headset found (108)";
  }
  return "Unknown start-up error";
}

}  // namespace platform::vr::openvr
