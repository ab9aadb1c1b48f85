// The camera solves from tracked beacons: a synthetic camera seeing beacons
// of known positions (noise of a fixed seed) through a device that reports
// them, matched to the reference object's rigid points by id; duplicate ids;
// the retro-reflector stage of a tracking camera.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/input_device/input_device.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/log_level.h"
#include "tests/oxel/calibration_tools/slac_synthetic_scene.h"
#include "tests/oxel/calibration_tools/slac_test_scene.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_input_device.h"

namespace {

using oxel::calibration::calibration_3d_interface;
using oxel::calibration::slac_preset;
using oxel::calibration::slac_reference_object;
using oxel::calibration::structured_light_auto_calibration;
using oxel::test::slac_test_scene;
namespace synthetic = oxel::test::slac_synthetic;
using vector3 = calibration_3d_interface::vector3;

constexpr unsigned cameras_seed = 20261231;
constexpr int beacon_slot = 71;
constexpr int tracker_slot = 72;
constexpr std::int32_t camera_id = 10;
constexpr std::int32_t camera_key = 110;
constexpr std::int32_t object_id = 50;
const std::string solved_line = "Camera \"C1\"  successfully auto-calibrated. Projection Error : ";
const std::string failed_line = "Camera \"C1\"  was unable to auto-calibrate. Projection Error : ";

// Beacons 1 to 12 on and around the box (not in one plane), and passive
// points (id 0) on its faces.
std::vector<slac_reference_object::rigid_point> beacons() {
  std::vector<slac_reference_object::rigid_point> points;
  for (int i = 0; i < 8; ++i)
    points.push_back({i + 1, vector3{i & 1 ? 0.5 : -0.5, i & 2 ? 0.5 : -0.5, i & 4 ? 0.5 : -0.5}});
  points.push_back({9, vector3{0.5, 0.1, -0.2}});
  points.push_back({10, vector3{0.1, 0.5, 0.3}});
  points.push_back({11, vector3{-0.2, 0.3, 0.5}});
  points.push_back({12, vector3{0.3, -0.3, 0.5}});
  return points;
}

// A scene state of one camera "C1" whose current view looks at the box.
class camera_solves : public ::testing::Test {
 protected:
  void SetUp() override {
    std::srand(cameras_seed);
    engine_.set_clock([this] { return now_; });
    engine_.set_sleep([this](std::int32_t ms) {
      sleeps_.push_back(ms);
      if (const auto t = tracker_) lit_power_.push_back(t->get_camera_settings().ir_power);
    });
    engine_.set_scene_link(&scene_);
    slac_preset state;
    state.apply_calib_mode = 1;
    state.input_calib_mode = 2;
    state.max_error = 5.0;
    engine_.set_presets({state}, 0);
    scene_.current = 5;
    link_camera(beacon_slot);
    scene_.key_views[{camera_id, camera_key}] = {slac_test_scene::test_view()};
    scene_.key_views[{camera_id, camera_key}].front().reference_id = object_id;
    scene_.current_keys[camera_id] = camera_key;
    scene_.objects[object_id] = &box_;
    scene_.rigid_points[object_id] = beacons();
    device_ = oxel::test::add_test_input_device(beacon_slot, "beacon camera");
  }
  void TearDown() override {
    engine_.set_scene_link(nullptr);
    oxel::input_device::input_device_manager::instance().remove_input_device(beacon_slot);
    oxel::input_device::input_device_manager::instance().remove_input_device(tracker_slot);
    if (HasFailure()) std::printf("seed: %u\n", cameras_seed);
  }
  // The camera in scene state 5, linked to that device slot; its record
  // leaves a plain device's light tracking off, so it reports its blobs.
  void link_camera(int slot) {
    scene_ = slac_test_scene();
    const auto camera = slac_test_scene::camera(camera_id, "C1", slot);
    scene_.add_entry(5, camera);
    scene_.primitives = {camera};
    scene_.record(5, camera_id)->input_settings.track_ostrels = false;
    scene_.current = 5;
  }
  // What the device reports of each beacon id listed: its projection with noise.
  void see(const std::vector<std::int32_t>& ids) {
    std::mt19937 random(cameras_seed);
    std::normal_distribution<double> noise(0.0, 0.3 / 1024.0);
    std::vector<oxel::input_device::detected_blob> blobs;
    const auto all = beacons();
    for (const std::int32_t id : ids) {
      const vector3 p = s_.camera_model.project(all[static_cast<std::size_t>(id - 1)].position);
      blobs.push_back({p[0] + noise(random), 1.0 - p[1] + noise(random), 1.0, id});
    }
    device_->set_blobs(blobs);
  }
  calibration_3d_interface& view() { return scene_.key_views[{camera_id, camera_key}].front().calibration; }
  // Within 1 % of the scene size unless told.
  bool placed(double tolerance = 0.01 * synthetic::scene_size) {
    return view().has_computed_calibration() &&
           oxel::math::length(view().get_position(false) - s_.camera_model.position) < tolerance;
  }

  synthetic::scene s_;
  synthetic::box_object box_{vector3{-0.5, -0.5, -0.5}, vector3{0.5, 0.5, 0.5}};
  slac_test_scene scene_;
  structured_light_auto_calibration engine_;
  std::shared_ptr<oxel::test::test_input_device> device_;
  std::shared_ptr<oxel::input_device::optitrack_input_device> tracker_;
  std::int32_t now_ = 5000;
  std::vector<std::int32_t> sleeps_;
  std::vector<float> lit_power_;
};

}  // namespace

TEST_F(camera_solves, the_beacons_a_camera_sees_solve_it_and_shared_ids_never_count) {
  struct beacon_case {
    const char* what;
    std::vector<std::int32_t> seen;
    bool solved;
    int duplicate_lines;
  };
  std::vector<std::int32_t> twelve;
  for (std::int32_t id = 1; id <= 12; ++id) twelve.push_back(id);
  std::vector<std::int32_t> shared = twelve;
  shared.push_back(5);  // a second light claims beacon 5: neither counts
  const beacon_case cases[] = {
      {"twelve beacons", twelve, true, 0},
      {"a shared id", shared, true, 1},
      {"three beacons", {1, 2, 7}, false, 0},
  };
  for (const beacon_case& c : cases) {
    SCOPED_TRACE(c.what);
    view() = calibration_3d_interface();
    sleeps_.clear();
    see(c.seen);
    now_ += 2000;
    oxel::test::log_capture log;
    engine_.calibrate_cameras({});
    EXPECT_EQ(placed(), c.solved);
    EXPECT_EQ(sleeps_, (std::vector<std::int32_t>{800})) << "the devices settle once";
    EXPECT_EQ(log.count(oxel::INFO, solved_line), c.solved ? 1 : 0);
    EXPECT_EQ(log.count(oxel::WARNING, failed_line), c.solved ? 0 : 1);
    EXPECT_EQ(log.count(oxel::INFO, "RT-calib camera \"C1\" - Duplicate Ostrel ID : 5"), c.duplicate_lines);
    if (c.solved) { EXPECT_EQ(view().points_3d.size(), c.seen.size() - 2 * c.duplicate_lines); }
    if (c.duplicate_lines > 0) {
      for (const vector3& p : view().points_3d) EXPECT_NE(p, beacons()[4].position) << "beacon 5 left out";
    }
  }
  // The duplicate report speaks at most once a second.
  see(shared);
  {
    oxel::test::log_capture log;
    engine_.calibrate_cameras({camera_id});
    EXPECT_EQ(log.count(oxel::INFO, "Duplicate Ostrel ID : 5"), 1);
    now_ += 999;
    engine_.calibrate_cameras({camera_id});
    EXPECT_EQ(log.count(oxel::INFO, "Duplicate Ostrel ID : 5"), 1) << "within a second of the last";
    now_ += 1;
    engine_.calibrate_cameras({camera_id});
    EXPECT_EQ(log.count(oxel::INFO, "Duplicate Ostrel ID : 5"), 2);
  }
  // A camera not listed, or a view without a reference object, is not solved.
  view() = calibration_3d_interface();
  see(twelve);
  engine_.calibrate_cameras({camera_id + 1});
  EXPECT_FALSE(placed());
  scene_.key_views[{camera_id, camera_key}].front().reference_id = -1;
  oxel::test::log_capture log;
  engine_.calibrate_cameras({});
  EXPECT_FALSE(placed());
  EXPECT_EQ(log.count(oxel::WARNING, failed_line + "-1"), 1);
}

TEST_F(camera_solves, in_mode_3_a_tracking_camera_lights_its_ring_to_look_for_reflectors) {
  link_camera(tracker_slot);
  scene_.key_views[{camera_id, camera_key}] = {slac_test_scene::test_view()};
  scene_.key_views[{camera_id, camera_key}].front().reference_id = object_id;
  scene_.current_keys[camera_id] = camera_key;
  scene_.objects[object_id] = &box_;
  tracker_ = oxel::test::add_tracking_camera_device(tracker_slot, "tracking camera");
  // The power the camera's input settings give it.
  scene_.record(5, camera_id)->input_settings.ir_power = 3.0;
  slac_preset state = engine_.get_current_preset();
  state.input_calib_mode = 3;
  engine_.set_presets({state}, 0);
  // The view starts from a rough solve: the exact one, moved 2 cm.
  const auto points = synthetic::face_points();
  std::vector<vector3> positions;
  for (const auto& p : points) positions.push_back(p.position);
  calibration_3d_interface rough;
  const synthetic::pinhole moved(s_.camera_model.position + vector3{0.02, 0.0, 0.0}, vector3{0.0, 0.0, 0.0}, 1.0,
                                 4.0 / 3.0);
  std::vector<vector3> rough_pixels;
  for (const auto& p : points) rough_pixels.push_back(moved.project(p.position));
  rough.set_correspondences(positions, rough_pixels, std::vector<bool>(positions.size(), true), true, true, false);
  ASSERT_TRUE(rough.has_computed_calibration());

  // No marker shows while the ring is lit: the beacon stage found nothing
  // either (this device has no camera), and the rough solve stays.
  const synthetic::box_object reflectors(vector3{-0.5, -0.5, -0.5}, vector3{0.5, 0.5, 0.5}, points);
  scene_.objects[object_id] = &reflectors;
  view() = rough;
  oxel::test::log_capture log;
  engine_.calibrate_cameras({});
  EXPECT_EQ(sleeps_, (std::vector<std::int32_t>{800, 200}));
  ASSERT_EQ(lit_power_.size(), 2u);
  EXPECT_EQ(lit_power_[1], 15.0f) << "the ring is lit while the markers are read";
  EXPECT_EQ(tracker_->get_camera_settings().ir_power, 3.0f) << "and back afterwards";
  EXPECT_EQ(view().points_3d, rough.points_3d) << "the rough solve stays";
  EXPECT_EQ(log.count(oxel::WARNING, failed_line), 1);
}
