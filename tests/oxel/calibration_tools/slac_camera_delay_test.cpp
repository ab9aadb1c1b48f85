// Which camera picture a run takes for a code frame: one the camera took
// after every place that shows the projector put the frame out, once the
// camera delay has passed since; a picture that still shows the frame
// before, or is no inverse of the frame it should invert, is taken again;
// and a frame whose picture cannot be had ends the run, saying why, with
// nothing solved. The camera here is a test device whose pictures are taken
// when it uploads them, and, last, a simulated tracking camera driven by hand.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/device/optitrack.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/socket/socket_udp.h"
#include "oxel/system/folder_registry.h"
#include "platform/camera_library/camera_library.h"
#include "tests/oxel/calibration_tools/slac_engine_fixture.h"
#include "tests/oxel/calibration_tools/slac_test_scene.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/eventually.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_input_device.h"

namespace {

using oxel::calibration::slac_preset;
using oxel::calibration::structured_light_auto_calibration;
using oxel::test::halves;
using oxel::test::slac_test_scene;
using engine_t = structured_light_auto_calibration;
namespace lib = platform::camera_library;

constexpr int camera_slot = 8;
constexpr std::int32_t projector_id = 11;

// Plain stripes of 4 positions on both axes (4 code frames, then white and
// black), a 100 ms camera delay.
slac_preset small_state(std::int32_t pattern_mode = 4) {
  slac_preset state;
  state.code_resolution = 4;
  state.resolution = 4;
  state.pattern_mode = pattern_mode;
  state.frame_exposure = 1;
  state.cam_delay = 100;
  return state;
}

class slac_camera_delay_test : public oxel::test::slac_engine_test {
 protected:
  slac_camera_delay_test() : slac_engine_test(camera_slot) {}
  void SetUp() override {
    slac_engine_test::SetUp();
    device_ = oxel::test::add_test_input_device(camera_slot, "cam device");
    // A device that has given a frame counts as open.
    take_picture(picture_of(5));
    add_camera_seeing(projector_id);
  }
  // `place` draws the run's current frame of the projector and puts it out.
  void show(const void* place) { slac_engine_test::show(place, projector_id); }
  // A picture of its own for each frame.
  static std::vector<std::uint8_t> picture_of(int frame) {
    return halves(static_cast<std::uint8_t>(40 + 30 * frame), static_cast<std::uint8_t>(200 - 30 * frame));
  }
  std::string frame_file(int frame) const { return set_prefix(projector_id) + std::to_string(frame) + ".ppm"; }
  int stored_left(int frame) const { return slac_engine_test::stored_left(projector_id, frame); }

  const int window_ = 0;  // an output window
  const int feed_ = 0;    // the picture a simulated camera is handed
};

TEST_F(slac_camera_delay_test, a_frame_is_taken_the_delay_after_it_came_out_from_a_picture_taken_since) {
  start(small_state());
  // A slow frame: long after the sequence began, a picture the camera took
  // before frame 0 came out; then the frame comes out.
  now_ += 1000;
  take_picture(picture_of(5));
  show(&window_);
  step(101);
  EXPECT_EQ(engine_->get_frame_index(), 0) << "taken before the camera delay passed since it came out";
  step(1);
  EXPECT_EQ(engine_->get_frame_index(), 0) << "taken from a picture older than the frame";
  take_picture(picture_of(0));
  step(0);
  ASSERT_EQ(engine_->get_frame_index(), 1);
  EXPECT_EQ(stored_left(0), picture_of(0)[0]);
  // Frame 1 out at once: the delay counts from the capture as well.
  show(&window_);
  take_picture(picture_of(1));
  step(101);
  EXPECT_EQ(engine_->get_frame_index(), 1);
  step(1);
  EXPECT_EQ(engine_->get_frame_index(), 2);
  EXPECT_EQ(stored_left(1), picture_of(1)[0]);
  engine_->stop();
}

// The output window and the simulated camera's picture both show the
// projector: a frame counts as out once both put it out. A place that
// stops showing it is no longer waited for once the other put out enough
// frames without it.
TEST_F(slac_camera_delay_test, a_frame_counts_as_out_once_every_place_that_shows_its_projector_put_it_out) {
  start(small_state());
  show(&window_);
  show(&feed_);
  take_picture(picture_of(0));
  step(102);
  ASSERT_EQ(engine_->get_frame_index(), 1);
  // Frame 1: the window puts it out, the camera's picture lags a turn.
  show(&window_);
  now_ += 50;
  take_picture(picture_of(1));
  step(102);
  EXPECT_EQ(engine_->get_frame_index(), 1) << "taken before the camera was handed it";
  show(&feed_);
  take_picture(picture_of(1));
  step(101);
  EXPECT_EQ(engine_->get_frame_index(), 1) << "the delay counts from the last place";
  step(1);
  ASSERT_EQ(engine_->get_frame_index(), 2);
  // The camera goes away: frame 2 waits for it until the window put out
  // enough frames alone.
  for (std::uint64_t i = 0; i < oxel::calibration::slac_frame_showings::gone_after; ++i) {
    show(&window_);
    take_picture(picture_of(2));
    step(102);
    ASSERT_EQ(engine_->get_frame_index(), 2) << i;
  }
  show(&window_);
  take_picture(picture_of(2));
  step(102);
  EXPECT_EQ(engine_->get_frame_index(), 3);
  engine_->stop();
}

// No output of this server shows the projector: the frame is never taken,
// and past the wait's limit the run ends saying why, with no decode and
// nothing solved. A run whose position goes to other servers that show the
// projector takes its frames after the delay alone.
TEST_F(slac_camera_delay_test, a_frame_shown_on_no_output_is_never_taken_and_the_run_says_why) {
  start(small_state());
  const oxel::test::log_capture log;
  step(0);
  const std::int32_t waiting_from = now_;
  while (engine_->is_busy() && now_ - waiting_from < 2 * engine_t::frame_wait_limit_ms) {
    take_picture(picture_of((now_ / 1000) % 4));
    step(1000);
  }
  EXPECT_FALSE(engine_->is_busy());
  EXPECT_EQ(now_ - waiting_from, engine_t::frame_wait_limit_ms + 1000) << "the run ends past the wait's limit";
  EXPECT_EQ(engine_->get_frame_index(), 0);
  const std::string said =
      "Projector \"P1\" was unable to auto-calibrate : its camera's pictures could not be matched to its code "
      "frames (no output of this server showed code frame 0 within 30 s).";
  EXPECT_EQ(log.count(oxel::WARNING, said), 1) << ::testing::PrintToString(log.texts(oxel::WARNING));
  const std::vector<oxel::calibration::projector_solve_outcome> outcomes = engine_->get_run_outcomes();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].device, "Projector \"P1\"");
  EXPECT_EQ(outcomes[0].reason,
            "was unable to auto-calibrate: its camera's pictures could not be matched to its code frames");
  EXPECT_EQ(outcomes[0].detail, "no output of this server showed code frame 0 within 30 s.");
  EXPECT_FALSE(outcomes[0].solved);
  EXPECT_EQ(outcomes[0].error, 0.0);
  EXPECT_EQ(engine_->get_decode_count(), 0);
  EXPECT_FALSE(std::filesystem::exists(frame_file(0)));

  oxel::socket::SOCKET_UDP_V3 peer(1);
  peer.bind(0, "127.0.0.1");
  ASSERT_GT(peer.get_bound_port(), 0);
  engine_->set_peer("127.0.0.1", static_cast<std::uint32_t>(peer.get_bound_port()));
  start(small_state());
  take_picture(picture_of(0));
  step(102);
  EXPECT_EQ(engine_->get_frame_index(), 1) << "shown by the run's peers";
  engine_->stop();
}

// A picture that still shows the frame before is taken again a camera
// delay later; one that does so at every try ends the run. In the inverted
// pattern a frame's picture must be the inverse of the frame's before it.
TEST_F(slac_camera_delay_test, a_picture_that_cannot_be_of_its_frame_is_taken_again_and_at_last_refused) {
  struct row {
    const char* what;
    std::int32_t pattern_mode;
    std::vector<std::uint8_t> frame_0, wrong_1, right_1;
    std::string refusal;
  };
  const std::vector<row> rows = {
      {"the picture of the frame before", 4, halves(60, 180), halves(60, 180), halves(180, 60),
       "the camera's picture of code frame 1 is its picture of frame 0, taken 6 times"},
      {"no inverse", 2, halves(200, 10), halves(250, 60), halves(10, 200),
       "the camera's picture of code frame 1 is no inverse of its picture of frame 0, taken 6 times"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    for (const bool gives_in : {false, true}) {
      std::filesystem::remove(frame_file(1));
      start(small_state(r.pattern_mode));
      const oxel::test::log_capture log;
      show(&window_);
      take_picture(r.frame_0);
      step(102);
      ASSERT_EQ(engine_->get_frame_index(), 1);
      show(&window_);
      for (int attempt = 1; attempt <= engine_t::picture_retake_limit; ++attempt) {
        take_picture(r.wrong_1);
        step(102);
        ASSERT_EQ(engine_->get_frame_index(), 1) << attempt;
        EXPECT_EQ(log.count(oxel::INFO, ": taken again"), attempt);
        take_picture(r.wrong_1);
        step(100);
        EXPECT_EQ(engine_->get_frame_index(), 1) << "again a camera delay later";
      }
      take_picture(gives_in ? r.right_1 : r.wrong_1);
      step(102);
      if (gives_in) {
        EXPECT_EQ(engine_->get_frame_index(), 2);
        EXPECT_EQ(stored_left(1), r.right_1[0]);
        engine_->stop();
      } else {
        EXPECT_FALSE(engine_->is_busy());
        EXPECT_EQ(log.count(oxel::WARNING, r.refusal), 1) << r.refusal;
        EXPECT_FALSE(std::filesystem::exists(frame_file(1)));
      }
    }
  }
}

// The simulated tracking camera, driven by hand: while the run waits for
// frame 1, the camera makes frames of the old picture (its frame numbers
// run ahead: frames made before it was handed the new one), then it is
// handed the new picture and the frame comes out. None of the frames made
// before is taken for frame 1; the first made after is.
TEST_F(slac_camera_delay_test, frames_a_tracking_camera_made_before_the_frame_came_out_are_not_taken) {
  constexpr int tracker_slot = camera_slot + 1;
  // The simulated cameras are gone after the test, however it ends.
  struct cameras_gone {
    ~cameras_gone() {
      oxel::input_device::input_device_manager::instance().remove_input_device(tracker_slot);
      oxel::singleton<oxel::device::optitrack>::destroy_instance();
      lib::manager::destroy_instance();
      lib::clear_script();
    }
  } gone;
  oxel::singleton<oxel::device::optitrack>::destroy_instance();
  lib::manager::destroy_instance();
  std::string error;
  ASSERT_TRUE(lib::load_script("camera serial=5 width=8 height=6\n", &error)) << error;
  oxel::singleton<oxel::device::optitrack>::get_instance()->set_library_enabled(true);
  auto tracker = std::make_shared<oxel::input_device::optitrack_input_device>("5");
  oxel::input_device::input_device_manager::instance().add_device(tracker_slot, tracker);
  tracker->open();
  ASSERT_NE(tracker->get_camera(), nullptr);
  lib::camera* camera = lib::manager::get_camera(lib::manager::camera_list().at(0).uid);
  ASSERT_NE(camera, nullptr);
  camera->set_video_type(1);
  scene_ = slac_test_scene();
  scene_.current = 3;
  scene_.add_entry(3, slac_test_scene::camera(10, "Cam", tracker_slot));
  scene_.add_entry(3, slac_test_scene::projector(projector_id, "P1"));
  scene_.add_below(10, slac_test_scene::projector(projector_id, "P1"));

  const auto hand = [&](const std::vector<std::uint8_t>& bgra) {
    auto source = std::make_shared<lib::picture_source>();
    source->width = 8;
    source->height = 6;
    source->bgra = bgra;
    camera->set_picture_source(source);
  };
  // One frame of the camera, processed by its thread, and the program's turn.
  const auto camera_frame = [&] {
    const int last = tracker->get_camera_frame_id();
    lib::manager::advance();
    ASSERT_TRUE(oxel::test::eventually([&] { return tracker->get_camera_frame_id() > last; }))
        << "the camera's thread took frame " << last + 1;
    tracker->update();
  };
  start(small_state());
  hand(picture_of(0));
  show(&feed_);
  camera_frame();
  step(102);
  ASSERT_EQ(engine_->get_frame_index(), 1);
  EXPECT_EQ(stored_left(0), picture_of(0)[0]);

  {
    const engine_t::pattern_place_scope scope(*engine_, &feed_);
    engine_->draw_pattern(projector_id, 4, 4);
  }
  step(1);
  for (int i = 0; i < 4; ++i) camera_frame();
  hand(picture_of(1));
  engine_->put_out_pattern(&feed_);
  step(102);
  EXPECT_EQ(engine_->get_frame_index(), 1) << "a frame made before frame 1 came out was taken for it";
  camera_frame();
  step(0);
  ASSERT_EQ(engine_->get_frame_index(), 2);
  EXPECT_EQ(stored_left(1), picture_of(1)[0]);
  engine_->stop();
}

}  // namespace
