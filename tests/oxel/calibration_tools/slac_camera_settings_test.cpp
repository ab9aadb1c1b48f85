// The camera settings of each phase pushed to the capture devices: one
// entry's block of a kind, a block written straight into a tracking camera,
// every view's in and outside reconstruction, and the cameras of a scene
// state that take part in the run.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/device/optitrack.h"
#include "oxel/device/optitrack_settings.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/singleton.h"
#include "platform/camera_library/camera_library.h"
#include "tests/oxel/calibration_tools/slac_test_scene.h"
#include "tests/support/test_input_device.h"

// Named: the area's tests compile together, and these helpers' names are common.
namespace slac_camera_settings_cases {
namespace {

using oxel::calibration::slac_input_settings;
using oxel::calibration::slac_output;
using oxel::calibration::slac_preset;
using oxel::calibration::slac_preset_data;
using oxel::calibration::structured_light_auto_calibration;
using oxel::device::optitrack_settings;
using oxel::test::slac_test_scene;
namespace lib = ::platform::camera_library;

// These slots double as the device ids passed to the engine. The tests use 98 and 99 as ids that
// no device here has.
constexpr int tracker_slot = 3;
constexpr int plain_slot = 4;
constexpr int other_plain_slot = 6;
// set_state stores this as the preset's sp_id, and the scene entries are added under the same
// number, so the preset and the scene speak of one state.
constexpr std::int32_t scene_state = 5;
// With a device id of -1 the engine looks the device up by the entry's name, so an entry must
// carry exactly this text to reach the tracking camera that way.
const std::string tracker_name = "OptiTrack - 5";

// Three blocks that differ in every value, and from the devices' own.
slac_input_settings block(double gain, double ir_power, double threshold, std::int32_t rate, std::int32_t exposure,
                          std::int32_t mode, bool filter, bool track) {
  slac_input_settings s;
  s.gain = gain;
  s.ir_power = ir_power;
  s.threshold = threshold;
  s.frame_rate = rate;
  s.exposure = exposure;
  s.video_mode = mode;
  s.ir_filter = filter;
  s.track_ostrels = track;
  return s;
}
// Gains of 1.7, 3.2 and 5.9 have fractions so that the conversion to a whole gain shows. The
// thresholds 11, 51 and 102 become about 0.043, 0.2 and 0.4 on a plain device, all clear of the
// 0.5 a reset leaves there.
const slac_input_settings calibration_block = block(1.7, 2.0, 11.0, 120, 300, 2, true, true);
const slac_input_settings patterns_block = block(3.2, 4.0, 51.0, 60, 4000, 1, false, false);
const slac_input_settings recon_block = block(5.9, 15.0, 102.0, 90, 700, 4, true, false);

// The default name belongs to no device of the fixture, so an entry built with it can be reached
// by an id or a scene link but not by name. Each kind's block sits in its own member, so a push of
// the wrong kind shows in the values.
slac_preset_data entry_with_blocks(const std::string& name = "Slac Preset Data") {
  slac_preset_data entry;
  entry.name = name;
  entry.input_settings = calibration_block;
  entry.output_settings = patterns_block;
  entry.recon_settings = recon_block;
  return entry;
}

// A record none of the blocks gives: a camera left alone keeps it.
optitrack_settings untouched_record() {
  // The fields not set here, wsize among them, keep the defaults of the settings type.
  optitrack_settings record;
  record.gain = 9;
  record.ir_power = 9.5f;
  record.threshold = 250.0f;
  record.rate = 30;
  record.exposure = 9000.0f;
  record.mode = 3;
  record.filter = false;
  record.analyze = true;
  return record;
}

// The eight values the block maps onto, in the camera's units.
optitrack_settings as_record(const slac_input_settings& s) {
  optitrack_settings record = untouched_record();
  // The cast cuts the fraction off: 5.9 becomes 5 and 1.7 becomes 1, where rounding would give 6
  // and 2.
  record.gain = static_cast<int>(s.gain);
  record.ir_power = static_cast<float>(s.ir_power);
  record.threshold = static_cast<float>(s.threshold);
  record.rate = s.frame_rate;
  record.exposure = static_cast<float>(s.exposure);
  record.mode = s.video_mode;
  record.filter = s.ir_filter;
  record.analyze = s.track_ostrels;
  return record;
}

::testing::AssertionResult same_eight(const optitrack_settings& actual, const optitrack_settings& expected) {
  // Exact comparison of the floats holds because the values used, such as 9.5, 15.0 and 102.0,
  // have exact float forms. A new block value like 0.1 would need the same cast to float on both
  // sides, as as_record does.
  if (actual.gain == expected.gain && actual.ir_power == expected.ir_power && actual.threshold == expected.threshold &&
      actual.rate == expected.rate && actual.exposure == expected.exposure && actual.mode == expected.mode &&
      actual.filter == expected.filter && actual.analyze == expected.analyze)
    return ::testing::AssertionSuccess();
  // Gain, exposure and mode are enough to tell which record was expected: the gains are 1, 3 and 5
  // for the blocks and 9 for the untouched record.
  return ::testing::AssertionFailure() << "gain " << actual.gain << " ir " << actual.ir_power << " threshold "
                                       << actual.threshold << " rate " << actual.rate << " exposure "
                                       << actual.exposure << " mode " << actual.mode << " filter " << actual.filter
                                       << " analyze " << actual.analyze << " (gain " << expected.gain << ", exposure "
                                       << expected.exposure << ", mode " << expected.mode << " expected)";
}

// A tracking camera (no camera object: its record reads back what was set)
// and two plain capture devices, the engine attached to a scene of one state.
class slac_camera_settings : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manager is one instance shared by the whole test program, so devices left by an earlier
    // test would otherwise still be found by slot or name.
    oxel::input_device::input_device_manager::instance().clear();
    tracker_ = oxel::test::add_tracking_camera_device(tracker_slot, tracker_name);
    plain_ = oxel::test::add_test_input_device(plain_slot, "capture");
    other_plain_ = oxel::test::add_test_input_device(other_plain_slot, "second capture");
    reset_devices();
    engine_.set_scene_link(&scene_);
  }
  void TearDown() override {
    // The engine was given a bare pointer to the fixture's scene, so the link is taken back before
    // the members are destroyed.
    engine_.set_scene_link(nullptr);
    oxel::input_device::input_device_manager::instance().clear();
  }
  void reset_devices() {
    // Tests call this between cases as well, so that a value pushed by one case cannot pass for
    // the result of the next. The flag and the 0.5 below must match what untouched() looks for.
    tracker_->set_camera_settings(untouched_record());
    for (const auto& d : {plain_, other_plain_}) {
      d->set_light_tracking(false);
      d->set_light_threshold(0.5);
    }
  }
  optitrack_settings tracker_record() const { return tracker_->get_camera_settings(); }
  static bool untouched(const oxel::test::test_input_device& d) {
    return !d.is_light_tracking() && d.get_light_threshold() == 0.5;
  }
  // Replaces the engine's presets with a single state and makes it the current one. The tests use
  // apply_calib_mode 4 for a reconstruction and 1 for a calibration.
  void set_state(std::int32_t apply_calib_mode, std::vector<slac_preset_data> views, bool async = false) {
    slac_preset state;
    state.apply_calib_mode = apply_calib_mode;
    state.async_mode = async;
    state.spws.sp_id = scene_state;
    state.slac_data_iter = std::move(views);
    engine_.set_presets({state}, 0);
  }

  slac_test_scene scene_;
  structured_light_auto_calibration engine_;
  std::shared_ptr<oxel::input_device::optitrack_input_device> tracker_;
  std::shared_ptr<oxel::test::test_input_device> plain_;
  std::shared_ptr<oxel::test::test_input_device> other_plain_;
};

TEST_F(slac_camera_settings, each_kind_pushes_its_block_and_other_kinds_push_nothing) {
  struct row {
    int kind;
    const slac_input_settings* block;  // null: the devices are left alone
  };
  // Kinds 1 to 3 each choose a block; 0, 4 and -1 lie just outside that range and must choose
  // none.
  const std::vector<row> rows = {
      {1, &calibration_block}, {2, &patterns_block}, {3, &recon_block}, {0, nullptr}, {4, nullptr}, {-1, nullptr},
  };
  const slac_preset_data entry = entry_with_blocks(tracker_name);
  for (const row& r : rows) {
    // The entry bears the tracking camera's name, so the id and the name lookup must lead to the
    // same device and give the same record.
    for (const int id : {tracker_slot, -1}) {
      SCOPED_TRACE("kind " + std::to_string(r.kind) + (id < 0 ? ", found by the entry's name" : ", by id"));
      reset_devices();
      engine_.apply_view_settings_to_device(r.kind, &entry, id);
      EXPECT_TRUE(same_eight(tracker_record(), r.block != nullptr ? as_record(*r.block) : untouched_record()));
      EXPECT_TRUE(untouched(*plain_)) << "only the entry's device";
    }
    SCOPED_TRACE("kind " + std::to_string(r.kind) + " on a plain device");
    reset_devices();
    // The entry still bears the tracking camera's name, but a valid id decides: the plain device
    // takes the block and the tracking camera stays as it was.
    engine_.apply_view_settings_to_device(r.kind, &entry, plain_slot);
    if (r.block == nullptr) {
      EXPECT_TRUE(untouched(*plain_));
    } else {
      EXPECT_EQ(plain_->is_light_tracking(), r.block->track_ostrels);
      // A plain device holds its threshold as a fraction of 255 levels: 51 becomes 51 / 255 = 0.2.
      EXPECT_DOUBLE_EQ(plain_->get_light_threshold(), r.block->threshold / 255.0);
    }
    EXPECT_TRUE(same_eight(tracker_record(), untouched_record()));
  }
  // No device of that id, none of that name, or no entry: nothing moves.
  reset_devices();
  // This entry's name would find the tracking camera, so the check also shows that an unknown id
  // of 99 does not fall back to the name.
  engine_.apply_view_settings_to_device(1, &entry, 99);
  engine_.apply_view_settings_to_device(1, nullptr, tracker_slot);
  const slac_preset_data unnamed = entry_with_blocks("no such device");
  engine_.apply_view_settings_to_device(1, &unnamed, -1);
  EXPECT_TRUE(same_eight(tracker_record(), untouched_record()));
  EXPECT_TRUE(untouched(*plain_));
  EXPECT_TRUE(untouched(*other_plain_));
}

TEST_F(slac_camera_settings, a_block_written_into_a_tracking_camera_leaves_every_other_device_alone) {
  engine_.apply_input_settings(recon_block, tracker_slot);
  EXPECT_TRUE(same_eight(tracker_record(), as_record(recon_block)));
  // same_eight does not look at wsize, so it is compared on its own.
  EXPECT_EQ(tracker_record().wsize, untouched_record().wsize) << "the camera's other settings stay";

  reset_devices();
  // No entry is passed on this path, so -1 has no name to search by and reaches nothing, unlike in
  // apply_view_settings_to_device.
  for (const int id : {plain_slot, other_plain_slot, 99, -1}) {
    SCOPED_TRACE("device id " + std::to_string(id));
    engine_.apply_input_settings(calibration_block, id);
    EXPECT_TRUE(untouched(*plain_)) << "a plain device takes neither tracking nor threshold";
    EXPECT_TRUE(untouched(*other_plain_));
    EXPECT_TRUE(same_eight(tracker_record(), untouched_record()));
  }
  EXPECT_TRUE(engine_.get_view_settings_requests().empty()) << "no entry's settings were asked for";
}

TEST_F(slac_camera_settings, reconstruction_writes_every_views_block_into_the_tracking_cameras_only) {
  slac_preset_data tracked = entry_with_blocks();
  // The entries' default name matches no device, so input_li is what leads each view to its
  // device.
  tracked.input_li = tracker_slot;
  slac_preset_data plain = entry_with_blocks();
  plain.input_li = plain_slot;

  set_state(4, {tracked, plain});
  engine_.apply_view_settings(3);
  EXPECT_TRUE(same_eight(tracker_record(), as_record(recon_block)));
  EXPECT_TRUE(untouched(*plain_)) << "reconstruction writes tracking cameras only";
  EXPECT_TRUE(engine_.get_view_settings_requests().empty());
  // The devices are not reset first, so the reconstruction block from the call before must still
  // stand.
  engine_.apply_view_settings(7);  // no block of that kind
  EXPECT_TRUE(same_eight(tracker_record(), as_record(recon_block)));

  reset_devices();
  set_state(1, {tracked, plain});
  engine_.apply_view_settings(2);
  EXPECT_TRUE(same_eight(tracker_record(), as_record(patterns_block)));
  // The patterns block has tracking off, just as the reset leaves it, so the threshold's move from
  // 0.5 to 0.2 is what proves the push.
  EXPECT_FALSE(plain_->is_light_tracking());
  EXPECT_DOUBLE_EQ(plain_->get_light_threshold(), patterns_block.threshold / 255.0)
      << "outside reconstruction every view's device takes its block";
  // One request for each of the two views; the reconstruction pass above left the list empty, so
  // both come from this call.
  EXPECT_EQ(engine_.get_view_settings_requests().size(), 2u);
}

TEST_F(slac_camera_settings, the_cameras_of_a_scene_state_in_the_run_take_their_views_settings) {
  // Cameras 10 (the tracking camera), 11 (a plain device) and 12 (no view in
  // the state), a projector; view 11 uses none of its outputs. The views'
  // own device ids are stale: the scene's link counts.
  scene_.add_entry(scene_state, slac_test_scene::camera(10, "tracked", tracker_slot));
  scene_.add_entry(scene_state, slac_test_scene::camera(11, "plain", plain_slot));
  scene_.add_entry(scene_state, slac_test_scene::camera(12, "no view", other_plain_slot));
  scene_.add_entry(scene_state, slac_test_scene::projector(20, "P"));
  slac_preset_data tracked = entry_with_blocks();
  tracked.input_id = 10;
  tracked.input_li = 99;
  // The two camera views differ in the last argument of their output, true here and false for view
  // 11; that decides which one a reconstruction takes.
  tracked.output_id_list = {slac_output("p", 20, 120, {64, 48}, true)};
  slac_preset_data unused = entry_with_blocks();
  unused.input_id = 11;
  unused.input_li = 98;
  unused.output_id_list = {slac_output("p", 20, 120, {64, 48}, false)};
  slac_preset_data projector_view = entry_with_blocks();
  projector_view.input_id = 20;
  // Unlike 98 and 99 this slot has a device, so a projector's view wrongly taken for a camera's
  // would show on other_plain_.
  projector_view.input_li = other_plain_slot;

  struct row {
    const char* what;
    std::int32_t apply_calib_mode;
    std::int32_t scene_state_id;
    bool tracked_applied, plain_applied;
  };
  // Plain camera 11 takes its block in the first row and not in the second, though its view is the
  // same: only the mode changes. The third row asks for state 6, which has no entries.
  const std::vector<row> rows = {
      {"a calibration: every camera with a view", 1, scene_state, true, true},
      {"a reconstruction: only the view that uses an output", 4, scene_state, true, false},
      {"another scene state: no camera", 1, scene_state + 1, false, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    reset_devices();
    set_state(r.apply_calib_mode, {tracked, unused, projector_view});
    engine_.apply_scene_preset_settings(2, r.scene_state_id);
    EXPECT_TRUE(same_eight(tracker_record(), r.tracked_applied ? as_record(patterns_block) : untouched_record()));
    if (r.plain_applied) {
      EXPECT_DOUBLE_EQ(plain_->get_light_threshold(), patterns_block.threshold / 255.0);
    } else {
      EXPECT_TRUE(untouched(*plain_));
    }
    EXPECT_TRUE(untouched(*other_plain_)) << "neither a camera without a view nor a projector";
  }

  // The end of a run brings the cameras back to their calibration settings.
  reset_devices();
  set_state(1, {tracked, unused});
  // No run was started here, yet stop() still pushes the calibration blocks. The views' own ids
  // are 99 and 98, so the devices can be reached only through the scene's links.
  engine_.stop();
  EXPECT_TRUE(same_eight(tracker_record(), as_record(calibration_block)));
  // The calibration block turns tracking on, so here the flag itself changes from what the reset
  // left.
  EXPECT_TRUE(plain_->is_light_tracking());
  EXPECT_DOUBLE_EQ(plain_->get_light_threshold(), calibration_block.threshold / 255.0);
}

// With a camera of the simulated library attached, the camera's buffering ring shows.
class slac_camera_buffering : public slac_camera_settings {
 protected:
  void SetUp() override {
    // The library's state outlives a test, so it is cleared before the script is loaded. The
    // script must come before attach_camera, which asks for the serial 801 it defines.
    reset_library();
    // If this fails, SetUp returns early and the test body is skipped, but TearDown still runs;
    // tracker_ is then empty and resetting it does nothing.
    ASSERT_TRUE(lib::load_script("camera serial=801 width=160 height=120\n", nullptr));
    oxel::singleton<oxel::device::optitrack>::get_instance()->set_library_enabled(true);
    slac_camera_settings::SetUp();
    tracker_->attach_camera("801");
    ASSERT_NE(tracker_->get_camera(), nullptr);
  }
  void TearDown() override {
    // The base class clears the manager, but tracker_ still shares ownership of the device, so the
    // reset below is needed to let it go.
    slac_camera_settings::TearDown();
    tracker_.reset();  // its camera goes before the library
    reset_library();
  }
  static void reset_library() {
    oxel::singleton<oxel::device::optitrack>::destroy_instance();
    lib::manager::destroy_instance();
    lib::clear_script();
  }
  // Needs an attached camera, which the last assertion of SetUp makes sure of.
  bool buffering() const { return tracker_->get_camera()->has_buffered_pictures(); }
};

TEST_F(slac_camera_buffering, an_asynchronous_state_buffers_and_a_synchronous_one_keeps_the_buffering) {
  // No views are needed, since apply_input_settings is given its block and device id directly.
  set_state(4, {}, true);
  engine_.apply_input_settings(patterns_block, tracker_slot);
  EXPECT_TRUE(buffering()) << "asynchronous: the frames are buffered";
  EXPECT_EQ(tracker_record().exposure, 4000.0f) << "the block reached the camera";

  set_state(4, {}, false);
  engine_.apply_input_settings(calibration_block, tracker_slot);
  EXPECT_TRUE(buffering()) << "synchronous: the buffering is left as it was";
  // Turned off by hand to test the other direction: a synchronous state must not switch the
  // buffering on either.
  tracker_->set_frame_buffering(0);
  engine_.apply_input_settings(calibration_block, tracker_slot);
  EXPECT_FALSE(buffering());

  // An entry's block outside the settling of an asynchronous run buffers nothing.
  tracker_->set_frame_buffering(2);
  set_state(1, {}, true);
  const slac_preset_data entry = entry_with_blocks();
  engine_.apply_view_settings_to_device(2, &entry, tracker_slot);
  EXPECT_FALSE(buffering());
}

}  // namespace
}  // namespace slac_camera_settings_cases
