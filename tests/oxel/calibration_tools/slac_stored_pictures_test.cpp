// The pictures a run stores: a frame's picture is the average of distinct
// camera pictures, and a run that does not finish leaves the sets it wrote
// into marked as cut, so that "Reload Maps" says so and decodes nothing,
// until a run finishes again. A set without a mark (as every set stored
// before there were marks) is whole.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/input_device/dshow_input_device.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/video/video_device_v2.h"
#include "platform/media/capture_source.h"
#include "tests/oxel/calibration_tools/slac_engine_fixture.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_input_device.h"

namespace {

using oxel::calibration::slac_preset;
using oxel::test::halves;
using engine_t = oxel::calibration::structured_light_auto_calibration;

constexpr int camera_slot = 9;
constexpr std::int32_t projector_id = 11;
// 4 code frames, then white and black.
constexpr int frames_of_a_run = 6;

// Plain stripes of 4 positions on both axes, a 100 ms camera delay.
slac_preset small_state(std::int32_t exposure = 1) {
  slac_preset state;
  state.code_resolution = 4;
  state.resolution = 4;
  state.pattern_mode = 4;
  state.frame_exposure = exposure;
  state.cam_delay = 100;
  return state;
}

class slac_stored_pictures_test : public oxel::test::slac_engine_test {
 protected:
  slac_stored_pictures_test() : slac_engine_test(camera_slot) {}
  void SetUp() override {
    slac_engine_test::SetUp();
    add_camera_seeing(projector_id);
  }
  // A test camera in the slot, which has given a picture (so it counts as open).
  void add_test_camera() {
    device_ = oxel::test::add_test_input_device(camera_slot, "cam device");
    take_picture(halves(5, 5));
  }
  // The output window draws the run's current frame and puts it out.
  void show() { slac_engine_test::show(&window_, projector_id); }
  // Frames `from` to `to` (not included) of the run, each shown and taken:
  // the left half's grey tells the run (`run` 0, 1, 2) and the frame.
  void take_frames(int run, int from, int to) {
    for (int frame = from; frame < to; ++frame) {
      show();
      take_picture(picture_of(run, frame));
      step(102);
      if (frame + 1 == frames_of_a_run) break;  // the run ends with its last frame
      ASSERT_EQ(engine_->get_frame_index(), frame + 1) << "run " << run << ", frame " << frame;
    }
  }
  static std::vector<std::uint8_t> picture_of(int run, int frame) {
    return halves(static_cast<std::uint8_t>(20 + 70 * run + 10 * frame), static_cast<std::uint8_t>(240 - 30 * frame));
  }
  std::string set_prefix() const { return slac_engine_test::set_prefix(projector_id); }
  int stored_left(int frame) const { return slac_engine_test::stored_left(projector_id, frame); }

  const int window_ = 0;
};

// Run A finishes; run B is refused (its camera gives frame 1's picture for
// frame 2 at every try) or stopped after frames 0 and 1: the stored set is
// two of B's pictures and the rest A's, marked as cut; "Reload Maps", "Compute
// Calibration" and "Compute Reconstruction" name it and decode nothing. A finished run C takes the mark away.
TEST_F(slac_stored_pictures_test, a_run_that_does_not_finish_leaves_its_set_cut_and_reload_maps_decodes_nothing) {
  add_test_camera();
  const std::string mark = set_prefix() + "unfinished.txt";
  start(small_state());
  take_frames(0, 0, frames_of_a_run);
  ASSERT_FALSE(engine_->is_busy()) << "run A finished";
  EXPECT_FALSE(std::filesystem::exists(mark)) << "a finished run's set is whole";
  for (int frame = 0; frame < frames_of_a_run; ++frame) EXPECT_EQ(stored_left(frame), picture_of(0, frame)[0]);
  int decodes = engine_->get_decode_count();
  EXPECT_TRUE(engine_->reload_maps());
  EXPECT_EQ(engine_->get_decode_count(), decodes + 1) << "Reload Maps decodes a whole set";

  struct row {
    const char* how;
    bool refused;
  };
  for (const row& r : {row{"refused", true}, row{"stopped", false}}) {
    SCOPED_TRACE(r.how);
    // Solved from the stored sets afterwards (Compute Calibration decodes them).
    slac_preset b = small_state();
    b.apply_calib_mode = 0;
    start(b);
    take_frames(1, 0, 2);
    if (r.refused) {
      show();
      for (int attempt = 0; attempt <= engine_t::picture_retake_limit && engine_->is_busy(); ++attempt) {
        take_picture(picture_of(1, 1));
        step(102);
      }
    } else {
      engine_->stop();
    }
    ASSERT_FALSE(engine_->is_busy());
    EXPECT_EQ(stored_left(1), picture_of(1, 1)[0]) << "B's picture";
    EXPECT_EQ(stored_left(2), picture_of(0, 2)[0]) << "A's picture: the set mixes two runs";
    EXPECT_TRUE(std::filesystem::exists(mark)) << "and is marked as cut";
    const oxel::test::log_capture log;
    decodes = engine_->get_decode_count();
    EXPECT_FALSE(engine_->reload_maps());
    EXPECT_EQ(engine_->get_decode_count(), decodes) << "nothing decoded";
    EXPECT_EQ(log.count(oxel::WARNING,
                        "Reload Maps decoded nothing: the stored pictures of camera \"Cam\" of projector \"P1\" are of "
                        "a calibration run that did not finish. Run the calibration again."),
              1)
        << ::testing::PrintToString(log.texts(oxel::WARNING));
    // Compute Calibration and Compute Reconstruction decode the stored sets too.
    for (const bool reconstruct : {false, true}) {
      const std::string outcome = reconstruct ? "Compute Reconstruction computed nothing" : "Compute Calibration computed nothing";
      engine_->compute_calibration(reconstruct);
      EXPECT_EQ(engine_->get_decode_count(), decodes) << outcome << ": a cut set was decoded";
      EXPECT_EQ(log.count(oxel::WARNING, outcome + ": the stored pictures of camera \"Cam\" of projector "
                                                                  "\"P1\" are of a calibration run that did not finish."),
                1)
          << ::testing::PrintToString(log.texts(oxel::WARNING));
    }
  }

  start(small_state());
  take_frames(2, 0, frames_of_a_run);
  ASSERT_FALSE(engine_->is_busy()) << "run C finished";
  EXPECT_FALSE(std::filesystem::exists(mark));
  for (int frame = 0; frame < frames_of_a_run; ++frame) EXPECT_EQ(stored_left(frame), picture_of(2, frame)[0]);
  decodes = engine_->get_decode_count();
  EXPECT_TRUE(engine_->reload_maps());
  EXPECT_EQ(engine_->get_decode_count(), decodes + 1);
}

// A set stored before there were marks has none: it is whole, and decodes.
TEST_F(slac_stored_pictures_test, a_set_stored_without_a_mark_reads_as_whole) {
  add_test_camera();
  start(small_state());
  engine_->stop();
  std::filesystem::create_directories(folder_.path() + "/slac");
  for (int frame = 0; frame < frames_of_a_run; ++frame) {
    const std::vector<std::uint8_t> bgra = picture_of(0, frame);
    oxel::picture<3> stored(8, 6);
    for (std::size_t i = 0; i < 8 * 6; ++i)
      for (int k = 0; k < 3; ++k) stored.data()[i * 3 + static_cast<std::size_t>(k)] = bgra[i * 4 + static_cast<std::size_t>(k)];
    ASSERT_TRUE(oxel::picture<3>::save_ppm(set_prefix() + std::to_string(frame) + ".ppm", stored));
  }
  const int decodes = engine_->get_decode_count();
  EXPECT_TRUE(engine_->reload_maps());
  EXPECT_EQ(engine_->get_decode_count(), decodes + 1);
}

// With three camera pictures a frame, the run takes frame 0 only once three
// distinct pictures came: steps that see the camera's picture again do not
// count it again; the stored picture is the three pictures' average.
TEST_F(slac_stored_pictures_test, a_frames_picture_averages_distinct_camera_pictures) {
  add_test_camera();
  start(small_state(3));
  show();
  const std::uint8_t greys[3] = {30, 90, 120};
  for (int picture = 0; picture < 3; ++picture) {
    take_picture(halves(greys[picture], 200));
    step(102);
    for (int again = 0; again < 4; ++again) {
      // The camera's turn without a new picture.
      device_->update();
      step(102);
    }
    EXPECT_EQ(engine_->get_frame_index(), picture < 2 ? 0 : 1) << "after " << picture + 1 << " distinct pictures";
  }
  EXPECT_EQ(stored_left(0), 80);
  engine_->stop();
}

// The same with a live capture source, whose frames come at their own rate:
// by the time the frame's picture is taken, the source delivered a frame for
// every picture averaged (the one in hand-over as the frame came out aside).
TEST_F(slac_stored_pictures_test, a_capture_source_gives_each_of_its_frames_once_to_the_average) {
  const oxel::test::scoped_environment inputs{platform::media::capture_inputs_variable,
                                              std::string("Bars=lavfi:smptebars=size=16x12:rate=10")};
  auto source = std::make_shared<oxel::input_device::dshow_input_device>("Bars");
  oxel::input_device::input_device_manager::instance().add_device(camera_slot, source);
  source->start();
  ASSERT_NE(source->get_video_device(), nullptr);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!source->get_texture().is_valid() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    source->update();
  }
  ASSERT_TRUE(source->get_texture().is_valid()) << "the source gave no picture within 30 s";
  constexpr int exposure = 4;
  start(small_state(exposure));
  const std::int64_t delivered_before = source->get_video_device()->get_frames_delivered();
  show();
  while (engine_->get_frame_index() == 0 && engine_->is_busy() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    source->update();
    step(102);
  }
  ASSERT_EQ(engine_->get_frame_index(), 1) << "frame 0 not taken within 30 s";
  EXPECT_GE(source->get_video_device()->get_frames_delivered() - delivered_before, exposure - 1)
      << "a camera frame was counted more than once";
  engine_->stop();
  source->stop();
}

// How the run's files reach the disk, seen through the engine's seam: each
// write and removal in order, the writes the platform's, but for the file
// whose name ends with `failing`, which cannot be written.
struct recording_disk {
  std::vector<std::string> calls;
  std::string failing;
  oxel::calibration::slac_store_disk disk() {
    const oxel::calibration::slac_store_disk platform = oxel::calibration::slac_store_disk::platform_disk();
    oxel::calibration::slac_store_disk seam;
    seam.write = [this, platform](const std::string& path, std::string_view bytes) {
      calls.push_back("write " + std::filesystem::path(path).filename().string());
      if (failing.empty() || path.size() < failing.size() ||
          path.compare(path.size() - failing.size(), failing.size(), failing) != 0)
        return platform.write(path, bytes);
      platform::os::atomic_write_result failed;
      failed.failed_step = platform::os::atomic_write_result::step::create;
      failed.error = std::make_error_code(std::errc::no_space_on_device);
      failed.temporary_path = path + ".tmp1_0";
      return failed;
    };
    seam.remove = [this, platform](const std::string& path) {
      calls.push_back("remove " + std::filesystem::path(path).filename().string());
      return platform.remove(path);
    };
    return seam;
  }
};

// The set's mark is written before its first picture, each picture is on
// the disk before the run goes on, and the mark goes only after the last:
// a finished run writes the mark, pictures 0 to 5, then removes the mark.
// A mark that cannot be written ends the run before any picture is stored;
// a picture that cannot be stored ends it there, the set still marked. Each
// says so, naming the file and the system's error, in a warning and the
// run's report.
TEST_F(slac_stored_pictures_test, a_run_whose_mark_or_pictures_cannot_be_written_ends_saying_so) {
  add_test_camera();
  const std::string prefix = set_prefix();
  const std::string error = std::make_error_code(std::errc::no_space_on_device).message();
  struct row {
    const char* failing;
    std::vector<std::string> calls;
    std::string why;  // empty: the run finishes
  };
  const std::vector<row> rows = {
      {"",
       {"write slac_3_Cam_11_unfinished.txt", "write slac_3_Cam_11_0.ppm", "write slac_3_Cam_11_1.ppm",
        "write slac_3_Cam_11_2.ppm", "write slac_3_Cam_11_3.ppm", "write slac_3_Cam_11_4.ppm",
        "write slac_3_Cam_11_5.ppm", "remove slac_3_Cam_11_unfinished.txt"},
       ""},
      {"unfinished.txt", {"write slac_3_Cam_11_unfinished.txt"},
       "the stored pictures " + prefix + "* cannot be marked as those of an unfinished run: " + prefix +
           "unfinished.txt: the temporary file " + prefix + "unfinished.txt.tmp1_0 cannot be created (" + error + ")"},
      {"_2.ppm",
       {"write slac_3_Cam_11_unfinished.txt", "write slac_3_Cam_11_0.ppm", "write slac_3_Cam_11_1.ppm",
        "write slac_3_Cam_11_2.ppm"},
       "code frame 2 cannot be stored: " + prefix + "2.ppm: the temporary file " + prefix +
           "2.ppm.tmp1_0 cannot be created (" + error + ")"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.failing);
    recording_disk disk;
    disk.failing = r.failing;
    engine_->set_store_disk(disk.disk());
    const oxel::test::log_capture log;
    const int decodes = engine_->get_decode_count();
    start(small_state());
    for (int frame = 0; frame < frames_of_a_run && engine_->is_busy(); ++frame) {
      show();
      take_picture(picture_of(0, frame));
      step(102);
    }
    EXPECT_FALSE(engine_->is_busy());
    EXPECT_EQ(disk.calls, r.calls);
    EXPECT_EQ(std::filesystem::exists(prefix + "unfinished.txt"), !r.why.empty() && r.calls.size() > 1)
        << "a set some of whose pictures the run stored stays cut";
    const std::vector<oxel::calibration::projector_solve_outcome> outcomes = engine_->get_run_outcomes();
    if (r.why.empty()) {
      EXPECT_EQ(log.count(oxel::WARNING, "unable to auto-calibrate"), 0) << ::testing::PrintToString(log.texts(oxel::WARNING));
      continue;
    }
    EXPECT_EQ(log.count(oxel::WARNING, "Projector \"P1\" was unable to auto-calibrate : its camera's pictures could not "
                                       "be stored (" + r.why + ")."),
              1)
        << ::testing::PrintToString(log.texts(oxel::WARNING));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].reason, "was unable to auto-calibrate: its camera's pictures could not be stored");
    EXPECT_EQ(outcomes[0].detail, r.why + ".");
    EXPECT_EQ(engine_->get_decode_count(), decodes) << "nothing decoded";
  }
  engine_->set_store_disk(oxel::calibration::slac_store_disk::platform_disk());
}

}  // namespace
