// The auto-calibration's run: start on a scene state, the steps through the
// settle delays and the pattern frames of each (view, output), the stored
// pictures, the decode of each finished sequence, stop and its datagram;
// the views built from the scene state; and the camera captures.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "oxel/calibration/structured_light_decode.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/gl/gl_window.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/log_manager.h"
#include "oxel/math/power_of_two.h"
#include "oxel/singleton.h"
#include "oxel/socket/socket_udp.h"
#include "oxel/system/folder_registry.h"
#include "tests/oxel/calibration_tools/slac_engine_fixture.h"
#include "tests/oxel/calibration_tools/slac_test_scene.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_input_device.h"

namespace {

using oxel::calibration::slac_output;
using oxel::calibration::slac_preset;
using oxel::calibration::slac_preset_data;
using oxel::calibration::structured_light_auto_calibration;
using oxel::test::slac_test_scene;
using engine_t = structured_light_auto_calibration;

// This id also turns up in the stored files' names, as the 3 in "slac_3_Cam 1_11_0.ppm".
constexpr std::int32_t scene_state = 3;
constexpr int camera_slot = 7;
constexpr std::int32_t camera_id = 10;

// Plain stripes of 4 positions on both axes: T = 4 code frames, 6 pictures.
slac_preset small_state() {
  slac_preset state;
  // Four positions take two bits per axis, so two axes make the 4 code frames. Two more pictures
  // complete the sequence, which makes the frame numbers 0 to 5.
  state.code_resolution = 4;
  state.resolution = 4;
  state.pattern_mode = 4;
  // One picture per frame and no extra delay: a capture then has to wait just over 1 ms, which is
  // why the tests step the clock by 2.
  state.frame_exposure = 1;
  state.cam_delay = 0;
  return state;
}

// One BGRA picture of one grey level.
std::vector<std::uint8_t> grey(int width, int height, std::uint8_t level) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width * height * 4), level);
  // Every fourth byte is the alpha of a BGRA pixel and is made opaque, whatever the grey level.
  for (std::size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 255;
  return bytes;
}

// A fresh texture manager per test: its pool must not hand out names of an
// earlier test's context.
class slac_run_test : public oxel::test::slac_engine_test {
 public:  // the edge cases' checks use the fixture
  slac_run_test() : slac_engine_test(camera_slot) {}
  void SetUp() override {
    slac_engine_test::SetUp();
    // The engine's waits move the test clock instead of blocking, so a wait can be read off now_
    // and the tests take no real time for it.
    engine_->set_sleep([this](std::int32_t ms) { now_ += ms; });
    device_ = oxel::test::add_test_input_device(camera_slot, "cam device");
    const std::vector<std::uint8_t> frame = grey(8, 6, 90);
    device_->set_frame(8, 6, frame.data());
    scene_.current = scene_state;
    // 99 is the id of no device in the scene, so a run that puts the selection back can be told
    // from one that leaves its camera selected.
    scene_.selected = 99;
    // A device has to be entered twice to matter: add_entry puts it into the scene state,
    // add_below puts a projector under a camera. A projector that is below a camera but not in the
    // state gives no output.
    scene_.add_entry(scene_state, slac_test_scene::camera(camera_id, "Cam 1", camera_slot));
    scene_.add_entry(scene_state, slac_test_scene::projector(11, "P1"));
    scene_.add_entry(scene_state, slac_test_scene::projector(12, "P2"));
    scene_.add_below(camera_id, slac_test_scene::projector(11, "P1"));
    scene_.add_below(camera_id, slac_test_scene::projector(12, "P2"));
  }
  // The state becomes the one preset in the list, and index 0 makes it the current one. Call this
  // before start.
  void use(const slac_preset& state) { engine_->set_presets({state}, 0); }
  // The output window shows the run's current frame of every projector and
  // puts it out, as the program's turn does.
  void show_frame() {
    {
      // Both projectors are drawn because the window does not know which one the run is at. The
      // inner block ends the scope before the same place is put out.
      const engine_t::pattern_place_scope place(*engine_, &output_place_);
      for (const std::int32_t projector : {11, 12}) engine_->draw_pattern(projector, 4, 4);
    }
    engine_->put_out_pattern(&output_place_);
  }
  // The camera's next picture: one grey level.
  void take_picture(int width, int height, std::uint8_t level) {
    const std::vector<std::uint8_t> f = grey(width, height, level);
    device_->set_frame(width, height, f.data());
    device_->update();
  }
  // The grey the camera sees of a code frame: each frame its own.
  static std::uint8_t frame_grey(int frame) { return static_cast<std::uint8_t>(std::min(30 + 30 * frame, 255)); }
  // One turn of the program: the frame comes out, the camera takes a new
  // picture of it, the clock moves `ms` on and the run steps.
  void turn(int ms) {
    // The order matters: the pattern has to be out before the camera takes its picture, and the
    // clock has to move before the step, or the step finds the capture's wait not yet over.
    show_frame();
    take_picture(8, 6, frame_grey(engine_->get_frame_index()));
    now_ += ms;
    engine_->process_acquisition_step();
  }
  // Turns `ms` apart until the state changes or `limit` turns were made.
  int step_until_state_is_not(int state, int ms, int limit = 100) {
    // The limit keeps a run that hangs in one state from hanging the test. If the state has
    // already changed, no turn is made and 0 comes back.
    int steps = 0;
    while (engine_->get_state() == state && steps < limit) {
      turn(ms);
      ++steps;
    }
    return steps;
  }
  std::string frame_file(std::int32_t projector, int frame) const {
    // The name is made of the scene state's id, the view's name, the projector's id and the frame
    // number, without padding.
    return folder_.path() + "/slac/slac_3_Cam 1_" + std::to_string(projector) + "_" + std::to_string(frame) + ".ppm";
  }

  // Its address identifies the output window to the engine; the value 0 is not used here.
  const int output_place_ = 0;
};

TEST_F(slac_run_test, a_run_visits_one_camera_and_its_two_projectors_and_stores_each_sequence) {
  use(small_state());
  // The capture has to exist before start, or the message below would go uncounted.
  const oxel::test::log_capture log;
  // An empty list of views makes the engine build them from the scene state: here one camera with
  // two projectors.
  engine_->start({});
  EXPECT_EQ(log.count(oxel::INFO, "SLAC Start"), 1);
  EXPECT_EQ(engine_->get_state(), engine_t::starting_state);
  EXPECT_TRUE(engine_->is_busy());
  const slac_preset built = engine_->get_current_preset();
  ASSERT_EQ(built.slac_data_iter.size(), 1u);
  ASSERT_EQ(built.slac_data_iter[0].output_id_list.size(), 2u);
  EXPECT_EQ(built.id, scene_state);
  EXPECT_EQ(engine_->get_code().get_total_frame_count(), 4);

  // First step: the input settings; the view settles only after 500 ms.
  engine_->process_acquisition_step();
  ASSERT_FALSE(engine_->get_view_settings_requests().empty());
  EXPECT_EQ(engine_->get_view_settings_requests().back().kind, 1);
  // The delay is a strict comparison: at exactly 500 ms the run stays, and one more millisecond
  // lets it go on. The clock is moved by hand because step_until_state_is_not would hide that
  // edge.
  now_ += 500;
  engine_->process_acquisition_step();
  EXPECT_EQ(engine_->get_state(), engine_t::starting_state) << "500 ms are not more than 500";
  now_ += 1;
  engine_->process_acquisition_step();
  EXPECT_EQ(engine_->get_state(), engine_t::settling_state);
  EXPECT_EQ(engine_->get_view_settings_requests().back().kind, 2);
  EXPECT_EQ(scene_.selected, camera_id);
  // The second delay starts anew when settling begins, so another full 501 ms are needed.
  now_ += 501;
  engine_->process_acquisition_step();
  EXPECT_EQ(engine_->get_state(), engine_t::acquiring_state);
  EXPECT_EQ(engine_->get_current_output_index(), 0);

  // Frames 0 .. T + 1 of each output, then the run ends by itself. The
  // decode's GL targets are kept from the first output's decode to the
  // next, and released as the run stops.
  std::vector<std::int32_t> outputs_seen;
  std::int64_t kept_between_decodes = 0;
  int steps = 0;
  // Two outputs of six pictures each end far below 200 steps; the bound just stops a run that does
  // not end.
  while (engine_->is_busy() && steps < 200) {
    turn(2);
    if (outputs_seen.empty() || outputs_seen.back() != engine_->get_current_output_index())
      outputs_seen.push_back(engine_->get_current_output_index());
    // The memory is sampled between the first decode and the end of the run. Later it is released,
    // and the reading after the loop has to be 0.
    if (engine_->is_busy() && engine_->get_decode_count() == 1)
      kept_between_decodes = std::max(kept_between_decodes, oxel::calibration::structured_light_decode_kept_bytes());
    ++steps;
  }
  EXPECT_FALSE(engine_->is_busy());
  EXPECT_EQ(engine_->get_state(), engine_t::idle_state);
  EXPECT_GT(kept_between_decodes, 0);
  EXPECT_EQ(oxel::calibration::structured_light_decode_kept_bytes(), 0);
  for (const std::int32_t projector : {11, 12}) {
    // Six pictures are numbered 0 to 5, so a file with number 6 would mean one capture too many.
    for (int f = 0; f < 6; ++f) EXPECT_TRUE(std::filesystem::exists(frame_file(projector, f))) << projector << " " << f;
    EXPECT_FALSE(std::filesystem::exists(frame_file(projector, 6)));
  }
  EXPECT_EQ(engine_->get_decode_count(), 2);
  // The pair is the view's index and the output's index, so {0, 1} is the second projector of the
  // sole camera.
  EXPECT_EQ(engine_->get_last_decode(), (std::pair<std::int32_t, std::int32_t>{0, 1}));
  EXPECT_EQ(scene_.selected, 99) << "the editor's selection comes back";
  oxel::picture<3> stored;
  // Frame 2 was shown to the camera as grey 90. With one picture per frame nothing is averaged, so
  // the file has to hold exactly that value at the camera's own size of 8 x 6.
  ASSERT_TRUE(oxel::picture<3>::load_ppm(frame_file(11, 2), stored));
  EXPECT_EQ(stored.width(), 8);
  EXPECT_EQ(stored.get_value(3, 3), frame_grey(2)) << "the camera's picture of that frame itself";
}

// A run given its views (the editor's "Auto-Calibrate" hands them over) by a
// state that was never initialised stores its pictures under the scene
// state's id: "Initialize Data" afterwards names the same files, and every
// stored picture decodes again.
TEST_F(slac_run_test, a_run_given_its_views_stays_reachable_after_an_initialisation) {
  slac_preset state = small_state();
  // With -1 the state has no id yet. start has to replace it by the scene state's 3, or the files
  // would be stored under a name that a later initialisation does not look for.
  state.id = -1;
  use(state);
  slac_preset_data view;
  view.name = "Cam 1";
  view.input_id = camera_id;
  // The test scene gives a device's preset the id 100 plus the device's own, so 110 for the camera
  // and 111 for projector 11 match what an initialisation finds.
  view.input_preset_id = 100 + camera_id;
  view.input_li = camera_slot;
  view.output_id_list = {slac_output("", 11, 111, {64, 48}, true)};
  engine_->start({view});
  EXPECT_EQ(engine_->get_current_preset().id, scene_state);
  // 600 ms are more than either settle delay and more than the capture's wait, so each turn can
  // advance the run in whatever state it is.
  for (int steps = 0; engine_->is_busy() && steps < 400; ++steps) turn(600);
  ASSERT_FALSE(engine_->is_busy());
  for (int f = 0; f < 6; ++f) EXPECT_TRUE(std::filesystem::exists(frame_file(11, f))) << f;

  engine_->initialize_slac_preset(true);
  const slac_preset initialised = engine_->get_current_preset();
  // Id and view name are both parts of the file name. If either differed after the initialisation,
  // the stored pictures could not be found again.
  EXPECT_EQ(initialised.id, scene_state);
  ASSERT_EQ(initialised.slac_data_iter.size(), 1u);
  EXPECT_EQ(initialised.slac_data_iter[0].name, view.name);
  engine_->decode(-1, -1, true);
  EXPECT_TRUE(engine_->get_current_preset().slac_data_iter[0].has_decoded_image(0))
      << "the stored acquisition decodes again";
}

TEST_F(slac_run_test, stop_sends_its_datagram_only_while_busy_and_always_resets_the_run) {
  // Bound to port 0, the socket gets a free port from the system, which is read back and given to
  // the engine as its peer. Test runs side by side so do not collide on a fixed port.
  oxel::socket::SOCKET_UDP_V3 receiver(1);
  receiver.bind(0, "127.0.0.1");
  const int port = receiver.get_bound_port();
  ASSERT_GT(port, 0);
  engine_->set_peer("127.0.0.1", static_cast<std::uint32_t>(port));
  use(small_state());
  engine_->start({});
  ASSERT_TRUE(engine_->is_busy());
  engine_->stop();
  std::string datagram;
  int got = -1;
  // A datagram may not be there at the first attempt, so reading is repeated until bytes arrive or
  // 200 attempts are used up.
  for (int i = 0; i < 200 && got <= 0; ++i) got = receiver.receive(datagram, port, "", 2048, "127.0.0.1");
  EXPECT_EQ(datagram, "<SLAC> <stop/> </SLAC>");
  EXPECT_EQ(engine_->get_state(), engine_t::idle_state);
  EXPECT_FALSE(engine_->is_busy());

  // Idle: no datagram, the state still reset.
  engine_->request_camera_calibration();
  engine_->stop();
  EXPECT_EQ(engine_->get_state(), engine_t::idle_state);
  std::string more;
  // A result of 0 or less means that nothing was waiting, so the second stop has sent nothing.
  EXPECT_LE(receiver.receive(more, port, "", 2048, "127.0.0.1"), 0) << more;
}

TEST_F(slac_run_test, edge_cases_of_a_run) {
  // prepare changes the state and the scene before the run starts; check then drives the started
  // run through the fixture.
  struct run_case {
    const char* what;
    std::function<void(slac_preset&, slac_test_scene&)> prepare;
    std::function<void(slac_run_test&)> check;
  };
  const std::vector<run_case> cases = {
      {"views without outputs stop at the first advance",
       [](slac_preset&, slac_test_scene& s) {
         // Scene state 4 holds just this camera, with an object below it and no projector. The
         // view is built all the same, but its list of outputs stays empty.
         s.add_entry(4, slac_test_scene::camera(20, "Bare", camera_slot));
         s.add_below(20, slac_test_scene::object(21));
         s.current = 4;
       },
       [](slac_run_test& t) {
         ASSERT_EQ(t.engine_->get_current_preset().slac_data_iter.size(), 1u);
         EXPECT_EQ(t.engine_->get_state(), engine_t::starting_state);
         t.engine_->process_acquisition_step();
         // Stopping takes one advance past the first delay, so three turns are more than enough.
         t.step_until_state_is_not(engine_t::starting_state, 501, 3);
         EXPECT_EQ(t.engine_->get_state(), engine_t::idle_state);
         EXPECT_FALSE(t.engine_->is_busy());
       }},
      {"input_calib_mode 6 skips both delays",
       [](slac_preset& p, slac_test_scene&) { p.input_calib_mode = 6; },
       [](slac_run_test& t) {
         // The clock is not moved between these calls. Two steps reach settling and a third
         // reaches acquiring, which the strict delays would prevent.
         t.engine_->process_acquisition_step();
         t.engine_->process_acquisition_step();
         EXPECT_EQ(t.engine_->get_state(), engine_t::settling_state);
         t.engine_->process_acquisition_step();
         EXPECT_EQ(t.engine_->get_state(), engine_t::acquiring_state);
       }},
      {"outputs all unused: the frames run, nothing is stored, nothing decoded",
       [](slac_preset&, slac_test_scene& s) {
         // The record is written before the views are built, and building keeps a cleared flag, so
         // both projectors start out unused.
         slac_preset_data* r = s.record(scene_state, camera_id);
         r->output_id_list = {slac_output("", 11, -1, {64, 48}, false), slac_output("", 12, -1, {64, 48}, false)};
       },
       [](slac_run_test& t) {
         t.step_until_state_is_not(engine_t::starting_state, 501);
         t.step_until_state_is_not(engine_t::settling_state, 501);
         // The search for the next used output ran past the end of the list. Index 2 therefore
         // names no output, and there is no file name to store a picture under.
         EXPECT_EQ(t.engine_->get_current_output_index(), 2) << "the output count";
         t.step_until_state_is_not(engine_t::acquiring_state, 2);
         EXPECT_FALSE(t.engine_->is_busy());
         EXPECT_EQ(t.engine_->get_decode_count(), 0);
         EXPECT_FALSE(std::filesystem::exists(t.frame_file(11, 0)));
       }},
      {"reconstruction stops after its first view",
       [](slac_preset& p, slac_test_scene& s) {
         // In mode 4 each camera of the scene state takes each projector, so the second camera
         // needs no projectors placed below it.
         p.apply_calib_mode = 4;
         p.spws.sp_id = scene_state;
         s.add_entry(scene_state, slac_test_scene::camera(30, "Cam 2", camera_slot));
       },
       [](slac_run_test& t) {
         EXPECT_EQ(t.engine_->get_current_preset().slac_data_iter.size(), 2u);
         t.step_until_state_is_not(engine_t::starting_state, 501);
         t.step_until_state_is_not(engine_t::settling_state, 501);
         // The camera index stays at 0 for the whole run, although two views exist.
         EXPECT_EQ(t.engine_->get_current_camera_index(), 0);
         t.step_until_state_is_not(engine_t::acquiring_state, 2, 400);
         EXPECT_FALSE(t.engine_->is_busy());
         // Frame 5 of projector 12 is the last picture of the last output. That it exists for Cam
         // 2 shows that the second view was captured while the index stood at the first.
         EXPECT_TRUE(std::filesystem::exists(t.folder_.path() + "/slac/slac_3_Cam 2_12_5.ppm"))
             << "both cameras captured in one pass";
       }},
  };
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.what);
    // gtest has already called SetUp once and calls TearDown at the end, so each round tears down
    // first to keep the calls in pairs. The scene is replaced in between because SetUp adds its
    // entries to what is there; otherwise the devices of earlier rounds would pile up.
    TearDown();
    scene_ = slac_test_scene();
    SetUp();
    slac_preset state = small_state();
    c.prepare(state, scene_);
    // The state is handed over after prepare has changed it and before start reads it.
    use(state);
    engine_->start({});
    c.check(*this);
  }
}

// Every camera of a run is checked before the run's first frame: one whose
// pictures this GL cannot decode (in mode 2 at the code of any of its
// projectors) refuses the run then, each such camera named with why, and
// nothing of the cameras before it is acquired; where all fit, the run goes
// on to its first frame.
TEST_F(slac_run_test, a_camera_that_cannot_be_decoded_refuses_the_run_before_its_first_frame) {
  // The slot has to differ from the fixture's own, as both cameras are registered at the same
  // time.
  constexpr int second_slot = camera_slot + 3;
  struct row {
    const char* what;
    std::int32_t pattern_mode;
    std::function<bool(int, const oxel::structured_light::binary_code&)> fits;  // picture width, code
    std::vector<std::string> refused;
  };
  // The two cameras are told apart by width, 8 against 16 pixels. In the mode 2 row it is the code
  // that decides: projectors of 64 x 48 need 64 positions, while the one of 1024 x 768 needs 1024
  // and exceeds the limit of 64.
  const std::vector<row> rows = {
      {"the second camera's pictures", 4, [](int width, const auto&) { return width <= 8; }, {"Cam 2"}},
      {"the first camera's pictures", 4, [](int width, const auto&) { return width >= 16; }, {"Cam 1"}},
      {"both cameras", 4, [](int, const auto&) { return false; }, {"Cam 1", "Cam 2"}},
      {"mode 2: the code of the second camera's projector", 2,
       [](int, const oxel::structured_light::binary_code& code) { return code.resolution_ <= 64; }, {"Cam 2"}},
      {"every camera fits", 2, [](int, const auto&) { return true; }, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    TearDown();
    scene_ = slac_test_scene();
    SetUp();
    // Cam 2 takes pictures of 16 x 12 pixels and sees a projector of 1024 x 768.
    const auto second = oxel::test::add_test_input_device(second_slot, "second cam device");
    const std::vector<std::uint8_t> frame = grey(16, 12, 90);
    second->set_frame(16, 12, frame.data());
    // Both cameras take a picture before the start, so the check is asked about real sizes, 16 x
    // 12 here and 8 x 6 for the fixture's device.
    second->update();
    second->get_texture();
    take_picture(8, 6, 90);
    device_->get_texture();
    scene_.add_entry(scene_state, slac_test_scene::camera(20, "Cam 2", second_slot));
    scene_.add_entry(scene_state, slac_test_scene::projector(21, "P3", 1024, 768));
    scene_.add_below(20, slac_test_scene::projector(21, "P3", 1024, 768));
    std::vector<std::string> asked;
    // The check replaces the question to the real GL, so the outcome does not depend on the
    // machine. A text written to why turns up in brackets in the warning.
    engine_->set_decode_check([&](int width, int height, const oxel::structured_light::binary_code& code,
                                  std::string* why) {
      asked.push_back(std::to_string(width) + " x " + std::to_string(height));
      if (r.fits(width, code)) return true;
      *why = "this GL holds less";
      return false;
    });
    slac_preset state = small_state();
    state.pattern_mode = r.pattern_mode;
    use(state);
    const oxel::test::log_capture log;
    engine_->start({});
    EXPECT_EQ(engine_->get_current_preset().slac_data_iter.size(), 2u);
    // These two calls serve refused runs too: once the state is idle they return without a turn.
    step_until_state_is_not(engine_t::starting_state, 501);
    step_until_state_is_not(engine_t::settling_state, 501);
    // Cam 2 must have been asked about even when Cam 1 was refused already, as a run has to name
    // each camera that does not fit.
    EXPECT_NE(std::find(asked.begin(), asked.end(), "16 x 12"), asked.end()) << "Cam 2 checked at the start";
    if (r.refused.empty()) {
      EXPECT_EQ(engine_->get_state(), engine_t::acquiring_state);
      EXPECT_EQ(engine_->get_frame_index(), 0);
      EXPECT_EQ(log.count(oxel::WARNING, "Could not auto-calibrate"), 0);
    } else {
      EXPECT_FALSE(engine_->is_busy());
      EXPECT_EQ(engine_->get_state(), engine_t::idle_state);
      // In the rows that refuse just Cam 2, Cam 1 would have been able to run. Its missing first
      // frame shows that the check comes before any capture.
      EXPECT_FALSE(std::filesystem::exists(frame_file(11, 0))) << "nothing of Cam 1 acquired";
      EXPECT_EQ(engine_->get_decode_count(), 0);
      EXPECT_EQ(log.count(oxel::WARNING, "Could not auto-calibrate"), static_cast<int>(r.refused.size()));
      const std::vector<oxel::calibration::projector_solve_outcome> outcomes = engine_->get_run_outcomes();
      EXPECT_EQ(outcomes.size(), r.refused.size());
      // EXPECT does not end the test when the two sizes differ, so the shorter one bounds the
      // loop.
      for (std::size_t i = 0; i < std::min(outcomes.size(), r.refused.size()); ++i) {
        const std::string size = r.refused[i] == "Cam 1" ? "8 x 6" : "16 x 12";
        // The full sentence is compared, with the camera's name, its picture size and the check's
        // reason, and it has to appear once per refused camera.
        EXPECT_EQ(log.count(oxel::WARNING, "Could not auto-calibrate the projectors of camera \"" + r.refused[i] +
                                               "\" : its pictures of " + size +
                                               " pixels cannot be decoded here (this GL holds less)."),
                  1)
            << ::testing::PrintToString(log.texts(oxel::WARNING));
        EXPECT_EQ(outcomes[i].device, "Camera \"" + r.refused[i] + "\"");
        EXPECT_TRUE(outcomes[i].camera);
      }
    }
    // In the row where every camera fits, the run is still going. It is stopped before its second
    // device is removed.
    engine_->stop();
    oxel::input_device::input_device_manager::instance().remove_input_device(second_slot);
  }
}

TEST_F(slac_run_test, without_a_state_or_a_scene_a_run_does_not_go_on) {
  // The list is empty, so index 5 selects nothing. start warns but still enters starting_state,
  // and the steps cannot leave it.
  engine_->set_presets({}, 5);
  const oxel::test::log_capture log;
  engine_->start({});
  EXPECT_EQ(log.count(oxel::WARNING, "start() : No current slac preset selected"), 1);
  EXPECT_EQ(engine_->get_state(), engine_t::starting_state);
  // Each step comes 600 ms after the one before, so the delay is not what holds the run back.
  for (int i = 0; i < 5; ++i) {
    now_ += 600;
    engine_->process_acquisition_step();
  }
  EXPECT_EQ(engine_->get_state(), engine_t::starting_state);
  engine_->stop();
  EXPECT_EQ(engine_->get_state(), engine_t::idle_state);

  // This engine was given no scene. Unlike the missing preset above, that leaves start without
  // effect and the state idle.
  engine_t unattached;
  unattached.set_local_mode(true);
  unattached.start({});
  EXPECT_FALSE(unattached.is_busy());
  EXPECT_EQ(unattached.get_state(), engine_t::idle_state);
}

TEST_F(slac_run_test, views_come_from_the_cameras_of_the_scene_state_and_the_projectors_below_them) {
  // Camera 40 sees nothing; camera 50 sees an object and a projector that is
  // not in the scene state; projector 11 of camera 10 was switched off.
  scene_.add_entry(scene_state, slac_test_scene::camera(40, "Empty", camera_slot));
  // Camera 50 has devices below it, which is enough for a view. None of them is a projector of the
  // scene state, so the view has no outputs. Camera 40 has nothing below it and gets no view.
  scene_.add_entry(scene_state, slac_test_scene::camera(50, "Others", camera_slot));
  scene_.add_below(50, slac_test_scene::object(51));
  scene_.add_below(50, slac_test_scene::projector(52, "Outside"));
  // The earlier record knows projector 11 alone. Building has to keep its cleared flag and add
  // projector 12, which is new, as enabled.
  scene_.record(scene_state, camera_id)->output_id_list = {slac_output("", 11, -1, {64, 48}, false)};
  slac_preset state = small_state();
  use(state);
  engine_->initialize_slac_preset(false);
  slac_preset built = engine_->get_current_preset();
  ASSERT_EQ(built.slac_data_iter.size(), 2u);
  const slac_preset_data& cam = built.slac_data_iter[0];
  EXPECT_EQ(cam.name, "Cam 1");
  EXPECT_EQ(cam.input_id, camera_id);
  EXPECT_EQ(cam.input_li, camera_slot);
  // Preset ids are the device's id plus 100 in the test scene: 110 for the camera here and 112 for
  // projector 12 below.
  EXPECT_EQ(cam.input_preset_id, 100 + camera_id);
  ASSERT_EQ(cam.output_id_list.size(), 2u);
  EXPECT_FALSE(cam.output_id_list[0].ur) << "a cleared flag survives";
  EXPECT_TRUE(cam.output_id_list[1].ur) << "a new projector starts enabled";
  EXPECT_EQ(cam.output_id_list[1].projector_key_id, 112);
  EXPECT_EQ(cam.output_id_list[1].output_resolution, (std::array<std::int32_t, 2>{64, 48}));
  EXPECT_EQ(built.slac_data_iter[1].name, "Others");
  EXPECT_TRUE(built.slac_data_iter[1].output_id_list.empty()) << "no projector of the scene state below it";

  // Reconstruction outside mode 4 leaves the views; in mode 4 every camera
  // (the empty one too) takes every projector.
  engine_->initialize_reconstruction_slac_preset(false);
  // The state's mode is not 4 yet, so the call changes nothing and the two views built above
  // remain.
  EXPECT_EQ(engine_->get_current_preset().slac_data_iter.size(), 2u);
  state.apply_calib_mode = 4;
  use(state);
  engine_->initialize_reconstruction_slac_preset(false);
  built = engine_->get_current_preset();
  // Three cameras and two projectors are in the scene state; projector 52 is not, so each view
  // gets two outputs. The views follow the order of the entries: 10, 40, 50.
  ASSERT_EQ(built.slac_data_iter.size(), 3u);
  for (const slac_preset_data& v : built.slac_data_iter) EXPECT_EQ(v.output_id_list.size(), 2u) << v.name;
  EXPECT_EQ(built.slac_data_iter[1].name, "Empty");
}

TEST_F(slac_run_test, a_camera_that_cannot_be_opened_is_left_out_unless_forced) {
  // A device that never starts (no frame comes from it).
  oxel::test::add_test_input_device(camera_slot + 2, "silent");
  // The fixture's scene is dropped because its camera works. The new one has a single camera,
  // linked to the silent device.
  scene_ = slac_test_scene();
  scene_.current = scene_state;
  scene_.add_entry(scene_state, slac_test_scene::camera(camera_id, "Cam 1", camera_slot + 2));
  scene_.add_entry(scene_state, slac_test_scene::projector(11, "P1"));
  scene_.add_below(camera_id, slac_test_scene::projector(11, "P1"));
  use(small_state());
  // The clock moves here just through the engine's own waits, so the difference is the time spent
  // waiting for the device.
  const std::int32_t before = now_;
  const oxel::test::log_capture log;
  engine_->initialize_slac_preset(false);
  EXPECT_TRUE(engine_->get_current_preset().slac_data_iter.empty());
  EXPECT_EQ(log.count(oxel::WARNING, "Cam 1 is not linked to a valid input device"), 1);
  EXPECT_EQ(now_ - before, 500) << "the wait after starting it";
  // Forced, the view is built although its camera gives no picture. With local mode off the same
  // holds without forcing, as this engine is not the one to open the camera.
  engine_->initialize_slac_preset(true);
  EXPECT_EQ(engine_->get_current_preset().slac_data_iter.size(), 1u);
  engine_->set_local_mode(false);
  engine_->initialize_slac_preset(false);
  EXPECT_EQ(engine_->get_current_preset().slac_data_iter.size(), 1u) << "another server owns the cameras";
  oxel::input_device::input_device_manager::instance().remove_input_device(camera_slot + 2);
}

TEST_F(slac_run_test, the_code_follows_the_state_and_adapts_to_an_output) {
  // The number of bits is rounded up: 1000 positions need 10, since 2^9 = 512 is too few. The
  // resolution itself is kept at 1000 and not raised to 1024.
  const std::vector<std::pair<std::int32_t, std::int32_t>> bits = {{1024, 10}, {1000, 10}, {2048, 11}};
  for (const auto& [resolution, expected] : bits) {
    slac_preset state = small_state();
    state.code_resolution = resolution;
    engine_->apply_preset_code(state);
    EXPECT_EQ(engine_->get_code().max_iteration_, expected) << resolution;
    EXPECT_EQ(engine_->get_code().resolution_, resolution);
  }
  use(small_state());
  // The larger side decides: 1920 goes up to 2048 = 2^11, which gives 11 bits. The preset's
  // resolution follows, so the patterns and the code stay in step.
  engine_->fit_code_to_projector(1920, 1080);
  EXPECT_EQ(engine_->get_code().resolution_, 2048);
  EXPECT_EQ(engine_->get_code().max_iteration_, 11);
  EXPECT_EQ(engine_->get_current_preset().resolution, 2048);
  // A state without a scene state of its own takes the current one.
  slac_preset state = small_state();
  engine_->set_presets({state}, 0);
  engine_->initialize_slac_preset(false);
  EXPECT_EQ(engine_->get_current_preset().spws.sp_id, scene_state);
}

TEST_F(slac_run_test, reconstruction_settings_are_entered_and_restored) {
  slac_preset state = small_state();
  // Each value differs from the one written further down, so a setting that is not restored shows
  // up.
  state.apply_calib_mode = 1;
  state.pattern_mode = 2;
  state.code_resolution = 256;
  state.resolution = 1024;
  state.spws.sp_id = 8;
  use(state);
  // Entering keeps the old settings and the current scene state aside, switches to mode 4 and
  // makes the reconstruction's scene state, 8, current.
  engine_->enter_reconstruction_settings();
  slac_preset entered = engine_->get_current_preset();
  EXPECT_EQ(entered.apply_calib_mode, 4);
  EXPECT_EQ(scene_.current, 8) << "the reconstruction's scene state";
  entered.pattern_mode = 0;
  entered.code_resolution = 16;
  entered.resolution = 32;
  // The preset list is replaced between entering and restoring. The kept values therefore have to
  // live in the engine and not in the preset.
  engine_->set_presets({entered}, 0);
  engine_->restore_settings();
  const slac_preset restored = engine_->get_current_preset();
  EXPECT_EQ(restored.apply_calib_mode, 1);
  EXPECT_EQ(restored.pattern_mode, 2);
  EXPECT_EQ(restored.code_resolution, 256);
  EXPECT_EQ(restored.resolution, 1024);
  EXPECT_EQ(scene_.current, scene_state);
}

TEST_F(slac_run_test, captures_average_frame_exposure_pictures_and_name_their_files) {
  slac_preset state = small_state();
  state.frame_exposure = 3;
  use(state);
  engine_->start({});
  step_until_state_is_not(engine_t::starting_state, 501);
  step_until_state_is_not(engine_t::settling_state, 501);
  ASSERT_EQ(engine_->get_state(), engine_t::acquiring_state);
  // acquire_frame is called directly, without the run's step, so the frame index stays where it is
  // until the test calls step itself.
  const auto feed = [&](int w, int h, std::uint8_t level) {
    show_frame();
    take_picture(w, h, level);
    now_ += 2;
    engine_->acquire_frame();
  };
  feed(8, 6, 10);
  feed(8, 6, 20);
  EXPECT_FALSE(engine_->is_frames_ready()) << "two of three";
  feed(8, 6, 31);
  EXPECT_TRUE(engine_->is_frames_ready());
  oxel::picture<3> stored;
  ASSERT_TRUE(oxel::picture<3>::load_ppm(frame_file(11, 0), stored));
  EXPECT_EQ(stored.get_value(1, 1), 20) << "61 / 3 truncated";
  // The next image starts from a cleared accumulator; a size change clears it too.
  engine_->step();  // counts the image: frame 1 next
  // The 8 x 6 picture is discarded when the size changes to 4 x 4, so three pictures of the new
  // size are needed. Had it counted, the image would be ready after two of them, with an average
  // of 166.
  feed(8, 6, 100);
  feed(4, 4, 200);
  feed(4, 4, 200);
  EXPECT_FALSE(engine_->is_frames_ready());
  feed(4, 4, 200);
  ASSERT_TRUE(oxel::picture<3>::load_ppm(frame_file(11, 1), stored));
  EXPECT_EQ(stored.width(), 4);
  EXPECT_EQ(stored.get_value(1, 1), 200);

  // A capture waits cam_delay + 1 ms after the last one.
  state.cam_delay = 10;
  state.frame_exposure = 1;
  // The running preset is copied and changed, because small_state has no views and would take them
  // from the run.
  slac_preset running = engine_->get_current_preset();
  running.cam_delay = 10;
  running.frame_exposure = 1;
  engine_->set_presets({running}, 0);
  engine_->step();
  // The last feed captured at the clock's present value, so this is the time from which the next
  // capture's wait counts.
  const std::int32_t last = now_;
  show_frame();
  take_picture(4, 4, 60);
  // With cam_delay 10 the wait is 11 ms and has to be exceeded: at 11 nothing is captured, at 12
  // the picture is taken.
  now_ = last + 11;
  engine_->acquire_frame();
  EXPECT_FALSE(engine_->is_frames_ready()) << "11 ms are not more than 11";
  now_ = last + 12;
  engine_->acquire_frame();
  EXPECT_TRUE(engine_->is_frames_ready());

  // File names: the state's id, the view's name without separators, the projector.
  slac_preset_data view;
  // Slash and backslash would split the path into folders, so each becomes an underscore:
  // "Proj/Left\A" gives "Proj_Left_A".
  view.name = "Proj/Left\\A";
  const std::vector<slac_output> outputs = {slac_output("", 7, -1, {64, 48}, true)};
  EXPECT_EQ(engine_->get_frame_prefix(&view, &outputs, 0), folder_.path() + "/slac/slac_3_Proj_Left_A_7_");
  // There is one output, so index 1 is past the end and the prefix is empty instead of naming a
  // wrong file.
  EXPECT_EQ(engine_->get_frame_prefix(&view, &outputs, 1), "");
  view.name = "Cam 1";
  slac_preset zero = small_state();
  // 0 is a valid id and has to appear in the name as it is.
  zero.id = 0;
  engine_->set_presets({zero}, 0);
  engine_->set_frame_sequence(&view, &outputs, 0);
  EXPECT_EQ(engine_->get_frame_store().get_frame_path(12), folder_.path() + "/slac/slac_0_Cam 1_7_12.ppm");
}

TEST_F(slac_run_test, an_asynchronous_camera_with_no_buffered_frame_still_counts_as_acquired) {
  oxel::test::add_tracking_camera_device(camera_slot + 1, "tracker");
  slac_preset state = small_state();
  state.async_mode = true;
  slac_preset_data view;
  // The preset carries its view itself and no run is started, so acquire_async works on this view
  // alone.
  view.input_li = camera_slot + 1;
  view.output_id_list = {slac_output("", 11, -1, {64, 48}, true)};
  state.slac_data_iter = {view};
  use(state);
  engine_->acquire_async();
  EXPECT_TRUE(engine_->is_frames_ready());
  EXPECT_FALSE(engine_->is_next_output_pending());
  const auto frames = engine_->get_async_frames();
  // The device has an entry although its list of frames is empty: it was asked and had nothing.
  // Reading with at comes after the count, as it would throw for a missing key.
  EXPECT_TRUE(frames.count(camera_slot + 1) == 1 && frames.at(camera_slot + 1).empty());
  oxel::input_device::input_device_manager::instance().remove_input_device(camera_slot + 1);
}

TEST_F(slac_run_test, the_preview_shows_a_stored_frame_or_a_decoded_map_flipped) {
  slac_preset state = small_state();
  slac_preset_data view;
  view.name = "Cam 1";
  view.output_id_list = {slac_output("", 11, -1, {64, 48}, true)};
  state.slac_data_iter = {view};
  // The id has to be set by hand, as no run does it here, and it is part of the path the frame is
  // saved to and read from.
  state.id = scene_state;
  use(state);
  // This points the frame store at output 0 of the view. It has to come before save_frame, which
  // is given just a number.
  engine_->set_frame_sequence(&view, &view.output_id_list, 0);
  // A stored frame whose first row is light and the rest dark.
  oxel::picture<3> frame(4, 4, std::vector<std::uint8_t>(48, 40));
  // Twelve bytes are the first row: four pixels of three channels.
  for (int i = 0; i < 12; ++i) frame.data()[i] = 220;
  engine_->get_frame_store().save_frame(frame, 0);
  oxel::gl::test::offscreen_target target(64, 64);
  const auto drawn = [&](int x, int y) {
    // The target is cleared before each drawing, so a preview that draws nothing reads as black
    // and not as the picture before it.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    engine_->draw_preview();
    return oxel::gl::test::read_pixel(x, y);
  };
  engine_->set_preview_frame(0);
  // GL counts rows from the bottom, so y = 60 of 64 lies in the top quarter, where the first of
  // the four rows has to appear, and y = 3 lies in the last.
  EXPECT_NEAR(drawn(32, 60)[1], 220, 2) << "the file's first row on top";
  EXPECT_NEAR(drawn(32, 3)[1], 40, 2);
  EXPECT_TRUE(engine_->is_preview_dirty()) << "a stored frame is read again";
  // A decoded map of output 0 (preview -1): floats, the first row on top too.
  struct {
    int width = 0;
    int height = 0;
    std::vector<float> data;
  } map;
  map.width = 2;
  map.height = 2;
  // Two rows of two pixels with three floats each. The first row is 0.25, 0.5, 0, which reads back
  // as about 64, 128, 0; the second is all 1 and reads as 255.
  map.data = {0.25f, 0.5f, 0.0f, 0.25f, 0.5f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  oxel::calibration::slac_decode_result result;
  result.width = map.width;
  result.height = map.height;
  result.image = map.data;
  // store_decode_result takes no indices. The result goes to the current camera and output, so
  // both are set first.
  engine_->set_current_camera_index(0);
  engine_->set_current_output_index(0);
  engine_->store_decode_result(result);
  engine_->set_preview_frame(-1);
  const auto top = drawn(32, 60);
  EXPECT_NEAR(top[0], 64, 3);
  EXPECT_NEAR(top[1], 128, 3);
  EXPECT_NEAR(drawn(32, 3)[0], 255, 2);
  // Unlike a stored frame, a map held in memory needs no second reading once it is drawn.
  EXPECT_FALSE(engine_->is_preview_dirty());
}

TEST(slac_power_of_two, next_power_of_two) {
  // Zero and negative numbers give 0, and a number that is already a power of two stays as it is.
  const std::vector<std::pair<std::int32_t, std::int32_t>> cases = {{-3, 0}, {0, 0}, {1, 1}, {5, 8}, {1000, 1024},
                                                                    {1024, 1024}};
  for (const auto& [n, expected] : cases) EXPECT_EQ(oxel::math::next_power_of_two(n), expected) << n;
}

TEST(slac_power_of_two, values_beyond_the_largest_power_are_held_to_it) {
  // 2^30 is the largest power of two that a signed 32-bit integer holds. Anything above it is held
  // there, since 2^31 would overflow.
  constexpr std::int32_t largest = std::int32_t{1} << 30;
  const std::vector<std::pair<std::int32_t, std::int32_t>> whole = {
      {largest - 1, largest}, {largest, largest}, {largest + 1, largest}, {2147483647, largest}};
  for (const auto& [n, expected] : whole) EXPECT_EQ(oxel::math::next_power_of_two(n), expected) << n;
  // The fraction is cut first: 0.5 counts as 0, and 300.7 as 300, which goes up to 512. Values
  // outside the integer's range and NaN have to be caught before the conversion, which C++ leaves
  // undefined for them.
  const std::vector<std::pair<double, std::int32_t>> typed = {{0.5, 0},     {1.0, 1},         {300.7, 512},
                                                              {3.0e9, largest}, {1.0e300, largest}, {-1.0e300, 0},
                                                              {std::nan(""), 0}};
  for (const auto& [v, expected] : typed) EXPECT_EQ(oxel::math::next_power_of_two(v), expected) << v;
}

}  // namespace
