// The two headset modules on the simulated runtimes: start-up and its
// failures, tracking, the eye targets and what reaches the headset, the
// page and the record.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/htc_vive.h"
#include "oxel/io/io_module_interface.h"
#include "oxel/io/oculus_rift.h"
#include "oxel/log_level.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/singleton.h"
#include "platform/vr/openvr.h"
#include "platform/vr/ovr.h"
#include "platform/vr/simulated_headset.h"
#include "platform/window/window.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/log_capture.h"

namespace {

namespace sim = platform::vr::simulation;
namespace openvr = platform::vr::openvr;
namespace ovr = platform::vr::ovr;
using matrix4 = headset_module::matrix4;
using vec3 = oxel::math::vector<3, double>;
using vec4 = oxel::math::vector<4, double>;

oxel::config_singleton& config() { return *oxel::singleton<oxel::config_singleton>::get_instance(); }

// The point gets w = 1 and the result is divided by the w that comes out, so one helper serves
// view matrices, which keep w at 1, and perspective projections, where w grows with the distance.
// Under a projection the point must not lie in the eye's own plane, where w is 0.
vec3 apply(const matrix4& m, const vec3& p) {
  const vec4 r = m.transform(vec4(p[0], p[1], p[2], 1.0));
  return {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
}

// The tolerance is absolute and is applied to each coordinate by itself; a failure names the
// coordinate's index and lets the remaining ones be checked too.
void expect_near(const vec3& got, const vec3& want, const std::string& what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << what << " [" << i << "]";
}

// The messages of one channel (rooted under "global.") as "LEVEL text".
std::vector<std::string> lines(const oxel::test::log_capture& log, const std::string& channel) {
  // The messages keep the order in which they were logged, so comparing the result with a list
  // checks wording, level, order and number at once.
  std::vector<std::string> out;
  for (const auto& m : log.messages())
    if (m.channel == "global." + channel) out.push_back(std::string(oxel::log_level_text(m.level)) + " " + m.text);
  return out;
}

// What follows drawing an eye: the Vive's resolve, the Oculus's commit.
void finish_eye(htc_vive& module, bool left) { module.resolve_eye_framebuffer(left); }
// The overloads let draw_frame serve both modules: the type of its argument picks the right
// closing step at compile time.
void finish_eye(oculus_rift& module, bool left) { module.commit_eye_texture(left); }

// The object bound at one attachment of the bound GL_FRAMEBUFFER (GL_NONE when empty).
GLint attachment_type(GLenum attachment) {
  // The start value -1 is not a valid answer. A failed query leaves the variable untouched, so it
  // cannot pass for GL_NONE, which is 0.
  GLint type = -1;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
  return type;
}

// As above, -1 marks a query that failed, which keeps it apart from binding 0, the window's own
// framebuffer.
GLint binding(GLenum which) {
  GLint name = -1;
  glGetIntegerv(which, &name);
  return name;
}

// A current GL context and a present headset; the simulation and the clip
// planes are put back afterwards.
class headsets : public oxel::gl::test::display_test {
 protected:
  void SetUp() override {
    display_test::SetUp();
    // A fatal failure in the base class's SetUp returns from that function only. Without this
    // check the code would go on to make a window although the display step had failed.
    if (HasFatalFailure()) return;
    window = oxel::gl::test::make_current_window();
    sim::reset();
    sim::set_present(true);
  }
  // The configuration is a singleton that outlives the test, so a near plane of 0.5 left behind
  // would reach the next one; the tests here count on starting from 0.1 and 100.
  void TearDown() override {
    sim::reset();
    config().set_gl_near_plane(0.1);
    config().set_gl_far_plane(100.0);
  }
  // One frame of each eye, each cleared to its colour as a scene would be drawn.
  template <typename Module>
  void draw_frame(Module& module, const float (&colours)[2][4]) {
    // The order is fixed: begin_eye binds the eye's framebuffer, so the clear lands in it, and the
    // closing step ends that eye before the next one begins. The single submit comes after both
    // eyes, since a frame needs both pictures.
    for (const bool left : {true, false}) {
      matrix4 projection, view;
      module.begin_eye(left, projection, view);
      const float* c = colours[left ? 0 : 1];
      glClearColor(c[0], c[1], c[2], c[3]);
      glClear(GL_COLOR_BUFFER_BIT);
      finish_eye(module, left);
    }
    module.submit();
  }

  // The window carries the GL context. As a member of the fixture it outlives the modules, which
  // are local to the test bodies, so the context is still there when they are destroyed.
  std::unique_ptr<oxel::gl::gl_window> window;
};

TEST_F(headsets, the_vive_starts_or_logs_why_not) {
  struct row {
    const char* name;
    bool present;
    const char* hidden;
    int result;
    std::vector<std::string> log;
  };
  // The two parts of the logged line are joined without a space, so the expected text has
  // "details" running straight into "Unable".
  const std::string failed = "INFO Compositor initialization failed. See log file for details";
  const row table[] = {
      {"started", true, "", 0, {"INFO HTC Vive initialized successfully"}},
      {"no headset", false, "", -1, {failed + "Unable to init VR runtime: No headset found (108)"}},
      {"no system interface", true, openvr::system_version, -1,
       {failed + "Unable to init VR runtime: Interface version not offered (105)"}},
      {"no compositor", true, openvr::compositor_version, -1, {"INFO Compositor initialization failed."}},
      // Eye targets of no size cannot be complete: logged, and the start goes on.
      {"no eye targets", true, "", 0, {"INFO Failed to create Frame Buffers.", "INFO HTC Vive initialized successfully"}},
  };
  // The simulation is reset for every row, because a hidden interface or a render size of 0 by 0
  // would otherwise carry over into the next start.
  for (const row& r : table) {
    sim::reset();
    sim::set_present(r.present);
    if (*r.hidden != '\0') openvr::simulation::hide_interface(r.hidden);
    if (std::string(r.name) == "no eye targets") openvr::simulation::set_render_size(0, 0);
    // The capture is made before the module, so it also sees what the module logs while it is
    // constructed; being destroyed in reverse order, it outlives the module too.
    const oxel::test::log_capture log;
    htc_vive vive;
    EXPECT_EQ(vive.initialise(), r.result) << r.name;
    EXPECT_EQ(vive.is_initialised(), r.result == 0) << r.name;
    EXPECT_EQ(lines(log, "io.htc_vive"), r.log) << r.name;
    // The row without a compositor is excepted: there the system interface was found before the
    // start failed, so nothing is said about its matrices. In the other failed rows there is no
    // system to ask, and tracking and submitting must pass without effect.
    if (r.result != 0 && std::string(r.hidden) != openvr::compositor_version) {
      // Without the system the projections and eye matrices stay identities
      // and the frame operations do nothing.
      EXPECT_EQ(vive.get_projection(true), matrix4::identity()) << r.name;
      EXPECT_EQ(vive.get_eye_matrix(false), matrix4::identity()) << r.name;
      vive.update_tracking();
      vive.submit();
      EXPECT_EQ(sim::get_submission_count(), 0u) << r.name;
      EXPECT_EQ(sim::get_pose_frames(), 0u) << r.name;
    }
    if (std::string(r.hidden) == openvr::system_version) {
      EXPECT_FALSE(openvr::simulation::is_running()) << "a missing system interface shuts the runtime down";
    }
  }
}

TEST_F(headsets, the_oculus_starts_or_logs_why_not) {
  struct row {
    const char* name;
    // The arrangement is a function and not a value, so it runs inside the loop, after the reset
    // that would otherwise wipe it out.
    std::function<void()> arrange;
    int result;
    std::vector<std::string> log;
  };
  // In the last two rows the headset is found and logged before a texture fails, so the success
  // line comes first and the start still ends with -1.
  const row table[] = {
      {"started", [] {}, 0, {"INFO Oculus VR HMD - detected and initialized : Simulation - Simulated headset"}},
      {"no headset", [] { sim::set_present(false); }, -1, {"INFO Oculus VR HMD - no device detected"}},
      {"no library", [] { ovr::simulation::fail_library(true); }, -1,
       {"ERROR Oculus VR HMD - failed to initialize OVR library"}},
      {"no swap chain", [] { ovr::simulation::fail_swap_chains(true); }, -1,
       {"INFO Oculus VR HMD - detected and initialized : Simulation - Simulated headset",
        "WARNING Failed to create texture."}},
      {"no mirror", [] { ovr::simulation::fail_mirror(true); }, -1,
       {"INFO Oculus VR HMD - detected and initialized : Simulation - Simulated headset",
        "WARNING Failed to create mirror texture."}},
  };
  for (const row& r : table) {
    sim::reset();
    sim::set_present(true);
    r.arrange();
    // The swap interval starts at 1, so the 0 found after a successful start must have been set by
    // the module. With waiting left on, the window's swap would hold up the headset's frames.
    platform::window::set_swap_interval(1);
    const oxel::test::log_capture log;
    oculus_rift oculus;
    EXPECT_EQ(oculus.initialise(), r.result) << r.name;
    EXPECT_EQ(oculus.is_initialised(), r.result == 0) << r.name;
    EXPECT_EQ(lines(log, "io.oculus_rift"), r.log) << r.name;
    // A failed start has no session, so the checks on origin, sizes and recentring apply to the
    // first row only.
    if (r.result != 0) continue;
    EXPECT_EQ(ovr::simulation::get_tracking_origin(), ovr::tracking_origin::floor_level);
    EXPECT_EQ(ovr::simulation::get_recentres(), 1);
    EXPECT_EQ(platform::window::get_swap_interval(), 0);
    EXPECT_EQ(oculus.get_render_width(), 2 * sim::eye_width) << "the headset's resolution";
    EXPECT_EQ(oculus.get_eye_buffer(true).size.w, sim::eye_width) << "the ideal size of one eye";
  }
}

TEST_F(headsets, a_failed_start_is_tried_again_only_in_the_next_live_period) {
  sim::set_present(false);
  htc_vive vive;
  const oxel::test::log_capture log;
  // Two frames in a row ask for the module while no headset is present. The first tries to start
  // and logs the reason; the second remembers the failure and stays silent, which keeps a live
  // show from retrying at every frame.
  EXPECT_FALSE(vive.begin_live_frame());
  EXPECT_FALSE(vive.begin_live_frame());
  EXPECT_EQ(lines(log, "io.htc_vive").size(), 1u) << "one try per live period";
  sim::set_present(true);
  EXPECT_FALSE(vive.begin_live_frame()) << "still the same period";
  // Ending the period clears the remembered failure, so the headset that has appeared in the
  // meantime is picked up by the next live frame.
  vive.end_live_period();
  EXPECT_TRUE(vive.begin_live_frame());
  // The runtime's token is noted while the module runs and compared after another period has
  // ended: if it is unchanged, end_live_period has left the started module running.
  const std::uint32_t starts = openvr::get_init_token();
  vive.end_live_period();
  EXPECT_TRUE(vive.begin_live_frame());
  EXPECT_EQ(openvr::get_init_token(), starts) << "a started module is not started again";
}

TEST_F(headsets, a_changed_clip_plane_recomputes_both_vive_projections_at_the_next_tracking_step) {
  htc_vive vive;
  ASSERT_EQ(vive.initialise(), 0);
  // The start asks for projections too, so the count is taken afterwards and the checks look at
  // the difference: 0 for unchanged planes, 2 for a change, one per eye.
  const int asked = openvr::simulation::get_projection_requests();
  vive.update_tracking();
  EXPECT_EQ(openvr::simulation::get_projection_requests(), asked) << "unchanged planes recompute nothing";
  // Setting the plane touches the configuration alone. The module keeps its own copy, compares the
  // two in update_tracking and takes the new value over there, so a projection does not change
  // between the two eyes of a frame.
  config().set_gl_near_plane(0.5);
  EXPECT_EQ(vive.get_near_plane(), 0.1) << "taken over at the tracking step";
  vive.update_tracking();
  EXPECT_EQ(openvr::simulation::get_projection_requests(), asked + 2);
  EXPECT_EQ(vive.get_near_plane(), 0.5);
  for (const bool left : {true, false}) {
    // A point on the new near plane lies at the near end of the depth range.
    EXPECT_NEAR(apply(vive.get_projection(left), {0.0, 0.0, -0.5})[2], -1.0, 1e-5) << left;
    EXPECT_NEAR(apply(vive.get_projection(left), {0.0, 0.0, -100.0})[2], 1.0, 1e-4) << left;
  }
  // A second step with the same planes must add nothing. It would if the module compared with the
  // planes of its start instead of those it took over last.
  vive.update_tracking();
  EXPECT_EQ(openvr::simulation::get_projection_requests(), asked + 2);
}

TEST_F(headsets, the_vive_head_follows_valid_poses_only_and_each_eye_sees_from_its_side) {
  htc_vive vive;
  ASSERT_EQ(vive.initialise(), 0);
  platform::vr::head_pose pose;
  pose.position = {1.0, 2.0, 3.0};
  sim::set_head_pose(pose);
  // Two events are queued so that a step which takes just one from the queue would leave the other
  // behind.
  openvr::simulation::queue_event(1);
  openvr::simulation::queue_event(2);
  vive.update_tracking();
  EXPECT_EQ(openvr::simulation::get_queued_events(), 0) << "the events are drained";
  // The head matrix leads from the room to the head, the inverse of the pose: the tracked place
  // itself, (1, 2, 3), comes out as the origin.
  expect_near(apply(vive.get_head_matrix(), {1.0, 2.0, 3.0}), {0.0, 0.0, 0.0}, "the head at the tracked place");
  matrix4 projection, left_view, right_view;
  vive.begin_eye(true, projection, left_view);
  vive.resolve_eye_framebuffer(true);
  vive.begin_eye(false, projection, right_view);
  vive.resolve_eye_framebuffer(false);
  // Each eye stands half the separation from the head's centre. With no turn in the pose, left is
  // toward smaller x, so the left view sends (1 - half, 2, 3) to its origin and the right view (1
  // + half, 2, 3).
  const double half = sim::eye_separation / 2.0;
  expect_near(apply(left_view, {1.0 - half, 2.0, 3.0}), {0.0, 0.0, 0.0}, "the left eye stands left of the head");
  expect_near(apply(right_view, {1.0 + half, 2.0, 3.0}), {0.0, 0.0, 0.0}, "the right eye stands right of it");

  // The next pose is both moved and marked invalid, so a module that ignored the mark would show a
  // changed matrix. The runtime is still asked for it: two tracking steps make two pose frames.
  const matrix4 kept = vive.get_head_matrix();
  pose.position = {5.0, 5.0, 5.0};
  pose.valid = false;
  sim::set_head_pose(pose);
  vive.update_tracking();
  EXPECT_EQ(vive.get_head_matrix(), kept) << "an invalid pose keeps the head";
  EXPECT_EQ(sim::get_pose_frames(), 2u);
}

TEST_F(headsets, a_scene_cleared_to_one_colour_per_eye_reaches_both_runtimes_in_that_colour) {
  // The colour parts are multiples of 0.2, which fall on whole bytes: 0.2 * 255 = 51, 0.4 * 255 =
  // 102, 0.6 * 255 = 153, 0.8 * 255 = 204. No rounding is involved, so the bytes can be compared
  // exactly.
  const float colours[2][4] = {{0.2f, 0.4f, 0.6f, 1.0f}, {0.8f, 0.6f, 0.0f, 1.0f}};
  const std::uint8_t expected[2][4] = {{51, 102, 153, 255}, {204, 153, 0, 255}};
  htc_vive vive;
  ASSERT_EQ(vive.initialise(), 0);
  vive.update_tracking();
  // The eye is drawn into a 4-sample framebuffer.
  matrix4 projection, view;
  vive.begin_eye(true, projection, view);
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  EXPECT_EQ(samples, 4);
  // This eye is begun only to ask for the sample count. It is closed again but not submitted, so
  // it adds nothing to the four submissions counted below.
  vive.resolve_eye_framebuffer(true);
  draw_frame(vive, colours);
  EXPECT_EQ(openvr::simulation::last_colour_space(), openvr::colour_space::gamma);
  EXPECT_FALSE(openvr::simulation::last_submission_had_bounds());

  oculus_rift oculus;
  ASSERT_EQ(oculus.initialise(), 0);
  oculus.prepare_frame();
  draw_frame(oculus, colours);

  const auto& received = sim::get_submissions();
  ASSERT_EQ(received.size(), 4u);
  // The Vive's frame was drawn first, so submissions 0 and 1 come from OpenVR and 2 and 3 from the
  // Oculus runtime, with the left eye as 0 before the right as 1. The eye is asserted because it
  // serves as an index into the expected colours.
  for (std::size_t i = 0; i < received.size(); ++i) {
    const platform::vr::eye_picture& p = received[i].picture;
    EXPECT_EQ(received[i].from, i < 2 ? platform::vr::runtime::openvr : platform::vr::runtime::ovr) << i;
    ASSERT_EQ(received[i].eye, static_cast<int>(i % 2)) << i;
    ASSERT_EQ(p.width, sim::eye_width) << i;
    ASSERT_EQ(p.height, sim::eye_height) << i;
    // Differing bytes are counted and checked once per picture; an expectation on each byte could
    // flood the output with one message per pixel.
    std::size_t other = 0;
    for (std::size_t at = 0; at < p.rgba.size(); at += 4)
      for (int c = 0; c < 4; ++c) other += p.rgba[at + c] != expected[received[i].eye][c];
    EXPECT_EQ(other, 0u) << "submission " << i << " is not the eye's colour everywhere";
  }
}

TEST_F(headsets, the_vive_resolve_copies_each_eyes_multisampled_picture_into_that_eyes_framebuffer) {
  constexpr int size = 64;
  // The size has to be set before initialise, which creates the eye targets with it.
  openvr::simulation::set_render_size(size, size);
  htc_vive vive;
  ASSERT_EQ(vive.initialise(), 0);
  // Each eye gets four quadrants of its own colours; the right eye is drawn
  // and resolved first, so a resolve into the wrong eye's target shows.
  const std::uint8_t quadrants[2][4][3] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}},
                                           {{0, 255, 255}, {255, 0, 255}, {128, 64, 32}, {16, 32, 64}}};
  // The quadrants are numbered by x first, then y: pixel (40, 10) is in quadrant 1, (10, 40) in 2
  // and (40, 40) in 3. The scissor boxes below follow the same numbering; q = 3 starts at (32,
  // 32).
  const auto quadrant = [](int x, int y) { return (x < size / 2 ? 0 : 1) + (y < size / 2 ? 0 : 2); };
  for (const bool left : {false, true}) {
    matrix4 projection, view;
    vive.begin_eye(left, projection, view);
    // glClear fills the whole framebuffer unless the scissor test limits it, so the scissor box is
    // what turns four clears into four quadrants.
    glEnable(GL_SCISSOR_TEST);
    for (int q = 0; q < 4; ++q) {
      const std::uint8_t* c = quadrants[left ? 0 : 1][q];
      glScissor((q % 2) * size / 2, (q / 2) * size / 2, size / 2, size / 2);
      glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    // The scissor test also limits glBlitFramebuffer. Left on, it would let the resolve copy the
    // last quadrant alone.
    glDisable(GL_SCISSOR_TEST);
    vive.resolve_eye_framebuffer(left);
    EXPECT_EQ(binding(GL_READ_FRAMEBUFFER_BINDING), 0) << left;
    EXPECT_EQ(binding(GL_DRAW_FRAMEBUFFER_BINDING), 0) << left;
    EXPECT_FALSE(glIsEnabled(GL_MULTISAMPLE)) << left;
  }
  // Both eyes are read back only after both were resolved, so a second resolve that overwrote the
  // first eye's target would be seen.
  for (const bool left : {true, false}) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, vive.get_render_target(left).resolve_framebuffer);
    // The buffer is filled with 7, which no expected alpha matches, so pixels that glReadPixels
    // did not deliver count as wrong.
    std::vector<std::uint8_t> rgba(size * size * 4, 7);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    std::size_t wrong = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const std::uint8_t* got = &rgba[static_cast<std::size_t>((y * size + x) * 4)];
        const std::uint8_t* want = quadrants[left ? 0 : 1][quadrant(x, y)];
        // An exact comparison holds even at the borders: they run along whole pixels, so the four
        // samples of a pixel share one colour and averaging them changes nothing.
        wrong += got[0] != want[0] || got[1] != want[1] || got[2] != want[2] || got[3] != 255;
      }
    EXPECT_EQ(wrong, 0u) << (left ? "left" : "right") << " eye: pixels unlike its drawn quadrants";
  }
}

TEST_F(headsets, the_oculus_commit_detaches_the_eye_and_commits_only_that_eyes_swap_chain) {
  const float colours[2][4] = {{1, 0, 0, 1}, {0, 0, 1, 1}};
  oculus_rift oculus;
  ASSERT_EQ(oculus.initialise(), 0);
  oculus.prepare_frame();
  matrix4 projection, view;
  oculus.begin_eye(true, projection, view);
  // Both attachments are asserted before the commit; otherwise finding them empty afterwards would
  // prove nothing about the detaching.
  ASSERT_EQ(attachment_type(GL_COLOR_ATTACHMENT0), GL_TEXTURE);
  ASSERT_EQ(attachment_type(GL_DEPTH_ATTACHMENT), GL_TEXTURE);
  oculus.commit_eye_texture(true);
  EXPECT_EQ(binding(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(oculus.get_eye_buffer(true).framebuffer))
      << "the eye's framebuffer stays bound";
  EXPECT_EQ(attachment_type(GL_COLOR_ATTACHMENT0), GL_NONE);
  EXPECT_EQ(attachment_type(GL_DEPTH_ATTACHMENT), GL_NONE);
  // The right eye's chain holds nothing committed yet, so the frame is refused.
  oculus.submit();
  // The refused frame leaves no trace: the index stays at 0 and neither eye arrives, not even the
  // left one that was committed.
  EXPECT_EQ(oculus.get_frame_index(), 0);
  EXPECT_TRUE(sim::get_submissions().empty());
  draw_frame(oculus, colours);
  EXPECT_EQ(oculus.get_frame_index(), 1);
  ASSERT_EQ(sim::get_submissions().size(), 2u);
  for (const auto& received : sim::get_submissions()) {
    const float* c = colours[received.eye];
    // The picture is asserted to hold data before its first pixel is read. Bytes 0 and 2 are red
    // and blue, which is enough here: the left eye is pure red, the right pure blue.
    ASSERT_FALSE(received.picture.rgba.empty());
    EXPECT_EQ(received.picture.rgba[0], static_cast<int>(c[0] * 255)) << received.eye;
    EXPECT_EQ(received.picture.rgba[2], static_cast<int>(c[2] * 255)) << received.eye;
  }
}

TEST_F(headsets, a_failed_oculus_submission_keeps_the_frame_index) {
  const float colours[2][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}};
  oculus_rift oculus;
  ASSERT_EQ(oculus.initialise(), 0);
  EXPECT_EQ(oculus.get_frame_index(), 0);
  oculus.prepare_frame();
  draw_frame(oculus, colours);
  EXPECT_EQ(oculus.get_frame_index(), 1);
  // The frame goes out under the current index, which is raised only after success, so after the
  // first frame the index is 1 and the last submitted frame is 0.
  EXPECT_EQ(ovr::simulation::get_last_submitted_frame(), 0);

  // One submission is made to fail. The pose was asked for with index 1, and as the index does not
  // move, the following frame asks and submits with 1 again, leaving no gap in the numbers the
  // runtime sees.
  ovr::simulation::fail_submissions(1);
  oculus.prepare_frame();
  EXPECT_EQ(ovr::simulation::get_last_pose_frame(), 1);
  draw_frame(oculus, colours);
  EXPECT_EQ(oculus.get_frame_index(), 1) << "the failed frame is not counted";
  EXPECT_TRUE(oculus.is_initialised());
  GLint draw = -1;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  EXPECT_EQ(draw, 0) << "the window draws into its own framebuffer after a failed frame";

  oculus.prepare_frame();
  draw_frame(oculus, colours);
  EXPECT_EQ(oculus.get_frame_index(), 2);
  EXPECT_EQ(ovr::simulation::get_last_submitted_frame(), 1) << "the frame after the failure goes with index 1";
}

TEST(oculus_rift_axes, the_orientation_turns_up_and_forward_without_normalising) {
  struct row {
    ovr::quatf q;
    vec3 up;
    vec3 forward;
  };
  const float h = 0.70710678f;
  // The axes are (0, 1, 0) and (0, 0, -1) turned by the quaternion, given as x, y, z, w. With h *
  // h = 0.5, the turn about y gives forward x = -2 * 0.5 = -1. Without normalising, the result
  // grows with the squared length, so w = 2 yields 4.
  const row table[] = {
      {{0, 0, 0, 1}, {0, 1, 0}, {0, 0, -1}},
      {{0, 0, 0, 2}, {0, 4, 0}, {0, 0, -4}},          // length 2: scaled by 4, not normalised
      {{0, h, 0, h}, {0, 1, 0}, {-1, 0, 0}},          // a quarter turn left about y
      {{h, 0, 0, h}, {0, 0, 1}, {0, 1, 0}},           // a quarter turn up about x
  };
  for (const row& r : table) {
    const oculus_rift::eye_axes axes = oculus_rift::axes_of(r.q);
    expect_near(axes.up, r.up, "up");
    expect_near(axes.forward, r.forward, "forward");
  }
}

TEST_F(headsets, the_oculus_eye_view_looks_along_the_eye_pose) {
  oculus_rift oculus;
  ASSERT_EQ(oculus.initialise(), 0);
  platform::vr::head_pose pose;
  pose.position = {0.0, 1.5, 0.0};
  // A quarter turn left: the head looks along -x.
  pose.orientation = {0.0, 0.70710678, 0.0, 0.70710678};
  sim::set_head_pose(pose);
  oculus.prepare_frame();
  matrix4 projection, view;
  oculus.begin_eye(true, projection, view);
  oculus.commit_eye_texture(true);
  // The left eye stands 32 mm to the head's left, which is +z here; a point
  // ahead of it lies on the view's -z axis.
  const double half = sim::eye_separation / 2.0;
  expect_near(apply(view, {0.0, 1.5, half}), {0.0, 0.0, 0.0}, "the eye");
  // The point lies 2 units from the eye along the direction the head looks, so it has to come out
  // at z = -2; a view that missed the turn would place it to the side.
  expect_near(apply(view, {-2.0, 1.5, half}), {0.0, 0.0, -2.0}, "ahead");
  EXPECT_NEAR(apply(projection, {0.0, 0.0, -0.1})[2], -1.0, 1e-5) << "the configured near plane";
}

// Each module's page in a fresh interface.
class headset_pages : public oxel::oglui::test::oglui_fixture {};

TEST_F(headset_pages, enable_follows_the_page_and_re_center_needs_a_session) {
  namespace oglui = oxel::oglui;
  // No module is started in this test, so the page has to work without a runtime session.
  sim::reset();
  htc_vive vive;
  oculus_rift oculus;
  struct row {
    headset_module* module;
    int base;
    bool has_recenter;
  };
  const row table[] = {{&vive, 10147000 + 18000, false}, {&oculus, 10147000 + 17000, true}};
  for (const row& r : table) {
    auto* page = new oglui::widget(r.module->get_name(), r.base, true, false, true);
    oglui::test::ui().add_container(page);
    r.module->set_headset_enabled(true);
    r.module->build_ui(page);
    // The module takes its base id from the page it is built into, and its items are numbered from
    // there: base + 2 is the switch, base + 3 the button. Later events are matched against these
    // ids.
    EXPECT_EQ(r.module->get_base_id(), r.base);
    EXPECT_EQ(page->get_item_count(), r.has_recenter ? 2 : 1);
    auto* enable = dynamic_cast<oglui::toggle*>(oglui::test::ui().get_item(r.base + 2, oglui::type_toggle));
    ASSERT_NE(enable, nullptr) << r.module->get_name();
    EXPECT_EQ(enable->get_label(), "enable");
    EXPECT_TRUE(enable->get_value());
    EXPECT_EQ(oglui::test::ui().get_item(r.base + 3, oglui::type_button) != nullptr, r.has_recenter);

    // The event is handed straight to the module, as the interface would do after a click on the
    // switch; the other direction, from the module to the page, goes through update_ui.
    oglui::event e;
    e.id = r.base + 2;
    e.event_type = oglui::event_type::value_changed;
    e.b_value = false;
    r.module->on_ui_event(e);
    EXPECT_FALSE(r.module->is_headset_enabled());
    r.module->set_headset_enabled(true);
    r.module->update_ui();
    EXPECT_TRUE(enable->get_value()) << "the page shows the switch";
  }
  // Without its "enable" the page is left as it is, and a toggle of the
  // same id outside the page is not the page's.
  auto* elsewhere = new oglui::widget("elsewhere", 10147000 + 30000, true, false, true);
  oglui::test::ui().add_container(elsewhere);
  for (const row& r : table) {
    auto* page = dynamic_cast<oglui::container*>(oglui::test::ui().get_item(r.base, oglui::type_widget));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->remove_item_by_id(r.base + 2, true));
    // The stranger is off while the module is on, so an update_ui that searched the whole
    // interface by id, and not the module's page, would switch it on.
    auto* stranger = new oglui::toggle("stranger", r.base + 2, false);
    elsewhere->add_item(stranger);
    r.module->set_headset_enabled(true);
    r.module->update_ui();
    EXPECT_FALSE(stranger->get_value()) << r.module->get_name();
    // The missing switch is not built again: the Oculus page keeps its button alone and the Vive
    // page is empty.
    EXPECT_EQ(page->get_item_count(), r.has_recenter ? 1 : 0) << r.module->get_name();
    elsewhere->remove_item(stranger, true);
  }
  oglui::event press;
  press.id = 10147000 + 17000 + oculus_rift::recenter_button;
  press.event_type = oglui::event_type::button_pressed;
  oculus.on_ui_event(press);
  EXPECT_EQ(ovr::simulation::get_recentres(), 0) << "no session yet";
  EXPECT_FALSE(oculus.has_session());
  sim::reset();
}

TEST(headset_records, hold_only_the_enable_switch_and_come_back_through_the_io_file) {
  htc_vive vive;
  oculus_rift oculus;
  // One switch is on and the other left at its default, so the two records show both values, 1 and
  // 0.
  vive.set_headset_enabled(true);
  std::ostringstream vive_text, oculus_text;
  vive.write_xml(vive_text);
  oculus.write_xml(oculus_text);
  EXPECT_EQ(vive_text.str(), "<openvr>\n<en> 1 </en>\n</openvr>\n");
  EXPECT_EQ(oculus_text.str(), "<oculus>\n<en> 0 </en>\n</oculus>\n");

  {
    oxel::io::io_module_interface host;
    host.register_module(17000, &oculus);
    host.register_module(18000, &vive);
    std::ostringstream out;
    host.write_xml(out);
    // The interface wraps each module's record in an element of the module's name, so <oculus>
    // stands inside <Oculus_Rift>.
    EXPECT_NE(out.str().find("\n<Oculus_Rift>\n<oculus>\n<en> 0 </en>\n</oculus>\n\n</Oculus_Rift>\n"),
              std::string::npos)
        << out.str();
    htc_vive vive_again;
    oculus_rift oculus_again;
    // The reading module is switched on, the opposite of the saved 0, so finding it off shows that
    // the record was applied.
    oculus_again.set_headset_enabled(true);
    oxel::io::io_module_interface reader;
    reader.register_module(17000, &oculus_again);
    reader.register_module(18000, &vive_again);
    const oxel::test::log_capture log;
    std::istringstream in(out.str());
    reader.read_xml(in);
    EXPECT_TRUE(vive_again.is_headset_enabled());
    EXPECT_FALSE(oculus_again.is_headset_enabled());
    EXPECT_EQ(log.count(oxel::ERROR), 0);
  }

  // Another record is left where it stands; one cut short is reported and
  // leaves the token after it in place.
  std::istringstream other("<oculus>\n<en> 1 </en>\n</oculus>\n");
  vive.read_xml(other);
  std::string token;
  other >> token;
  EXPECT_EQ(token, "<oculus>");
  const oxel::test::log_capture log;
  // The switch is read before the wrong closing tag is met, so the 0 counts although the record is
  // incomplete. The tag stays in the stream because it may belong to the element around the
  // record, whose reader still needs it.
  std::istringstream cut("<openvr>\n<en> 0 </en>\n</HTC_Vive>\n");
  vive.read_xml(cut);
  EXPECT_FALSE(vive.is_headset_enabled());
  EXPECT_EQ(log.count(oxel::WARNING,
                      "headset module <openvr>: the saved record has \"</HTC_Vive>\" where </openvr> belongs; "
                      "reading goes on"),
            1)
      << ::testing::PrintToString(log.texts(oxel::WARNING));
  EXPECT_EQ(log.count(oxel::ERROR), 0);
  cut >> token;
  EXPECT_EQ(token, "</HTC_Vive>");
  // The mapping manager is a shared singleton; it is destroyed here so that its state does not
  // reach the tests that follow.
  oxel::singleton<oxel::mapping::mapping_manager>::destroy_instance();
}

}  // namespace
