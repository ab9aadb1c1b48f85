// The multi-view runner against a scene: the problem built from the cameras'
// beacons, the ground plane and each view's priors and role, and the solved
// devices written back into the scene's views.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/calibration_tools/multi_view_runner.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/log_level.h"
#include "oxel/math/rotation.h"
#include "oxel/threading/main_thread_dispatcher.h"
#include "oxel/threading/thread_id.h"
#include "tests/oxel/calibration_tools/slac_test_scene.h"
#include "tests/support/eventually.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_input_device.h"

namespace {

using oxel::calibration::bundle_adjustment_problem;
using oxel::calibration::calibration_3d_interface;
using oxel::calibration::multi_view_runner;
using oxel::calibration::observation;
using oxel::calibration::projection_model;
using oxel::calibration::unconstrained_variance;
using vector2 = oxel::math::vector<2, double>;
using vector3 = oxel::math::vector<3, double>;
using matrix3 = oxel::math::matrix<3, 3, double>;
using matrix4 = oxel::math::matrix<4, 4, double>;
using rigid_point = oxel::calibration::slac_reference_object::rigid_point;
using observations_t = std::map<std::uint64_t, std::map<std::uint64_t, observation>>;

// The state under which the cameras below are entered and which SetUp makes current. The first
// test passes -1 to build_problem and still gets the cameras entered here.
constexpr std::int32_t scene_state = 3;

// A capture device whose beacons the test sets.
class beacon_camera : public oxel::test::test_input_device {
 public:
  beacon_camera(int width, int height) : width_(width), height_(height) {}
  // Returns a copy and ignores the flag, so repeated builds read the same lights until a test adds
  // more.
  std::vector<oxel::vision::light_tracker> get_tracked_objects(bool) override { return lights; }
  int get_width() const override { return width_; }
  int get_height() const override { return height_; }
  // The y given here ends up mirrored in the problem: a light at 0.4 is expected as an observation
  // at 0.6. Ids are not checked, so a test can add the same id twice or a negative one.
  void add_light(std::int32_t id, double x, double y) {
    oxel::vision::light_tracker light;
    light.id = id;
    light.pos = {x, y, 0.0};
    lights.push_back(light);
  }
  std::vector<oxel::vision::light_tracker> lights;

 private:
  int width_, height_;
};

// The test scene with null primitives standing for beacons and a record of
// the views told to follow their calibration; objects' rigid points are the
// test scene's.
class beacon_scene : public oxel::test::slac_test_scene {
 public:
  // Keyed by primitive id; the value is the beacon id and its position. The beacon id may be -1
  // for a null that carries no beacon.
  std::map<std::int32_t, std::pair<std::int32_t, vector3>> nulls;
  std::vector<std::int32_t> updated;

  // An unknown id returns false and leaves both outputs untouched. A null stored with beacon -1
  // still returns true, so it is up to the runner to skip the negative id.
  bool get_beacon(std::int32_t id, std::int32_t& beacon, vector3& position) override {
    const auto found = nulls.find(id);
    if (found == nulls.end()) return false;
    beacon = found->second.first;
    position = found->second.second;
    return true;
  }
  // Keeps the order of the calls, so a test can check both which views were told and in what
  // sequence.
  void update_from_calibration(std::int32_t id) override { updated.push_back(id); }
};

class multi_view_scene : public ::testing::Test {
 protected:
  // Replacing the sleep lets a build record its waiting time in sleeps instead of really pausing
  // the test.
  void SetUp() override {
    scene.current = scene_state;
    runner.set_scene_link(&scene);
    runner.set_sleep([this](std::int32_t ms) { sleeps.push_back(ms); });
  }
  // The device manager is a singleton that outlives the fixture, and several tests use slot 81, so
  // each slot has to be freed here. A test that adds a device without add_camera must push its
  // slot itself.
  void TearDown() override {
    for (const int slot : slots) oxel::input_device::input_device_manager::instance().remove_input_device(slot);
  }

  // A camera of the scene state with a view (unless `with_view` is false)
  // of that role; a positive slot gives it a beacon camera of that size.
  std::shared_ptr<beacon_camera> add_camera(std::int32_t id, const std::string& name, int slot, int role = 0,
                                            bool with_view = true, int width = 640, int height = 480) {
    const auto d = oxel::test::slac_test_scene::camera(id, name, slot);
    scene.add_entry(scene_state, d);
    scene.primitives.push_back(d);
    // Indexing calibrations creates the record, so a camera meant to have no view must not be
    // looked up here at all.
    if (with_view) scene.calibrations[id].priors_role = role;
    // The camera is already part of the scene at this point; a negative slot just leaves it
    // without a capture device, and callers then ignore the null result.
    if (slot < 0) return nullptr;
    auto device = std::make_shared<beacon_camera>(width, height);
    oxel::input_device::input_device_manager::instance().add_device(slot, device);
    slots.push_back(slot);
    return device;
  }
  void add_projector(std::int32_t id, const std::string& name, int role) {
    const auto d = oxel::test::slac_test_scene::projector(id, name);
    scene.add_entry(scene_state, d);
    scene.primitives.push_back(d);
    scene.calibrations[id].priors_role = role;
  }

  beacon_scene scene;
  multi_view_runner runner;
  std::vector<std::int32_t> sleeps;
  std::vector<int> slots;
};

// Rows 0 to 2 of the model's projection.
vector2 image_of(const projection_model& model, const vector3& p) {
  // This is the plain pinhole image: the third row is the divisor and lens distortion is not
  // applied, even for a model that has some. The point must not give a third row of zero.
  const auto m = model.get_projection_matrix();
  double q[3];
  for (int r = 0; r < 3; ++r) q[r] = m(r, 0) * p[0] + m(r, 1) * p[1] + m(r, 2) * p[2] + m(r, 3);
  return {q[0] / q[2], q[1] / q[2]};
}

// The principal point is an offset from the image centre here, while the priors count from the
// corner: 0.02 and -0.01 come back as 0.52 and 0.49. Only the x translation differs between the
// models, which lets a test tell them apart.
projection_model camera_model(double x) {
  return projection_model(1.25, 1.1, 0.0, {0.02, -0.01}, {0.0, 0.0}, oxel::math::rotation_y(0.2),
                          vector3{x, 0.1, 4.0});
}

// A view's record holding the model's projection the way the scene keeps it.
void set_view_model(calibration_3d_interface& c, const projection_model& model) {
  // The scene keeps the three projection rows negated, with the identity's last row below them.
  // The same sign is expected from apply_solved_devices, so both directions have to agree on it.
  matrix4 m = matrix4::identity();
  const auto p = model.get_projection_matrix();
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 4; ++k) m(r, k) = -p(r, k);
  c.set_affine_matrix(m);
}

void expect_observation(const observation& o, double x, double y, double variance) {
  EXPECT_DOUBLE_EQ(o.x, x);
  EXPECT_DOUBLE_EQ(o.y, y);
  EXPECT_DOUBLE_EQ(o.variance, variance);
}

// Covers the y flip, the variance from the image size, the removal of duplicates and the carrying
// over of earlier observations with new ids.
TEST_F(multi_view_scene, the_beacons_seen_now_are_the_observations_and_an_id_seen_twice_leaves_every_camera) {
  auto first = add_camera(1, "first", 81);
  first->add_light(3, 0.25, 0.4);
  first->add_light(4, 0.1, 0.1);
  first->add_light(4, 0.2, 0.2);
  first->add_light(5, 0.5, 0.75);
  first->add_light(-1, 0.9, 0.9);  // seen, not identified
  auto second = add_camera(2, "second", 82, 1, true, 1000, 1000);
  second->add_light(3, 0.3, 0.3);
  // The second camera sees beacon 4 just once, but the first sees it twice. The id is then
  // ambiguous for the whole scene, so this observation must go too.
  second->add_light(4, 0.6, 0.6);
  add_camera(6, "no capture device", -1);
  scene.add_entry(scene_state, oxel::test::slac_test_scene::object(7));

  const oxel::test::log_capture log;
  runner.build_problem({}, -1);
  // A local copy, so that lookups with operator[], which may insert empty entries, do not change
  // the runner's own problem.
  bundle_adjustment_problem problem = runner.get_problem();
  // The deviation is 5 divided by width plus height: 640 + 480 = 1120 gives a variance of about
  // 0.00002, and 1000 + 1000 = 2000 gives 0.00000625. A larger image therefore makes an
  // observation weigh more.
  const double v1 = (5.0 / 1120.0) * (5.0 / 1120.0);
  const double v2 = (5.0 / 2000.0) * (5.0 / 2000.0);
  ASSERT_EQ(problem.observations.size(), 2u) << "only cameras with a capture device";
  ASSERT_EQ(problem.observations[1].size(), 2u);
  expect_observation(problem.observations[1][3], 0.25, 0.6, v1);
  expect_observation(problem.observations[1][5], 0.5, 0.25, v1);
  ASSERT_EQ(problem.observations[2].size(), 1u);
  expect_observation(problem.observations[2][3], 0.3, 0.7, v2);
  EXPECT_TRUE(problem.point_priors.empty());
  EXPECT_EQ(log.texts(oxel::WARNING), std::vector<std::string>{"Scanless - removed duplicate IDs : 4, "});
  // One wait for the whole build, not one for each of the two cameras.
  EXPECT_EQ(sleeps, std::vector<std::int32_t>{multi_view_runner::infrared_settle_ms});

  // Again with a base problem and what the last job saw: the base's
  // observation of beacon 3 is replaced, the duplicate goes from the
  // carried-over observations too, and those keep clear of every id seen now.
  bundle_adjustment_problem base;
  base.observations[1][3] = observation{0.0, 0.0, 1.0};
  bundle_adjustment_problem last;
  last.observations[2][4] = observation{0.1, 0.1, 1.0};
  last.observations[2][9] = observation{0.7, 0.2, 2.0};
  runner.set_second_problem(last);
  runner.build_problem(base, scene_state);
  problem = runner.get_problem();
  expect_observation(problem.observations[1][3], 0.25, 0.6, v1);
  ASSERT_EQ(problem.observations[2].size(), 2u);
  // Carried-over ids are shifted by the highest id seen now plus one. That is 5 here, so 9 becomes
  // 15 and cannot be taken for a beacon seen in this build.
  expect_observation(problem.observations[2][9 + 5 + 1], 0.7, 0.2, 2.0);
  EXPECT_EQ(problem.observations[2].count(4), 0u);
  // The capture spans both builds, so this is one duplicate warning from each.
  EXPECT_EQ(log.count(oxel::WARNING), 2);
}

// The cameras are named after their role: 0 calibrates from scratch, 1 refines from the stored
// model, 2 holds the stored model fixed and 3 takes the device out of the problem. None has a
// capture device, so all observations come from the base and the last job.
TEST_F(multi_view_scene, roles_decide_the_initial_models_the_held_values_and_who_stays) {
  const projection_model core_model = camera_model(-1.0);
  add_camera(1, "core", -1, 2);
  set_view_model(scene.calibrations[1], core_model);
  add_projector(2, "unused", 3);
  add_camera(5, "refine", -1, 1);
  set_view_model(scene.calibrations[5], camera_model(1.0));
  add_camera(6, "no view", -1, 0, false);
  add_camera(8, "calibrate", -1, 0);
  bundle_adjustment_problem base;
  // Id 7 is in no part of the scene: its observations stay but it gets no prior or label. Id 8 is
  // left out here, so only the last job could bring it in.
  for (const std::uint64_t id : {1u, 2u, 5u, 6u, 7u}) base.observations[id][100] = observation{0.5, 0.5, 1.0};
  // A pose prior that the base already holds for the device with role 3, to show that it is
  // removed along with the observations.
  base.pose_priors[2].position_variance = 1.0;
  bundle_adjustment_problem last;
  last.observations[1][50] = observation{0.1, 0.2, 1.0};
  last.observations[5][51] = observation{0.3, 0.4, 1.0};
  // Role 0 starts afresh, so this must not be carried over, while points 50 and 51 of the other
  // two cameras become 151 and 152, shifted by 100 + 1.
  last.observations[8][52] = observation{0.5, 0.6, 1.0};
  runner.set_second_problem(last);

  runner.build_problem(base, scene_state);
  bundle_adjustment_problem problem = runner.get_problem();
  std::vector<std::uint64_t> observed;
  for (const auto& [id, seen] : problem.observations) observed.push_back(id);
  EXPECT_EQ(observed, (std::vector<std::uint64_t>{1, 5, 6, 7})) << "unused removed, calibrate not carried over";
  EXPECT_EQ(problem.intrinsic_priors.count(2), 0u);
  EXPECT_EQ(problem.pose_priors.count(2), 0u);
  EXPECT_EQ(problem.observations[1].count(151), 1u) << "carried over above the base's point 100";
  EXPECT_EQ(problem.observations[5].count(152), 1u);

  // Only roles 1 and 2 hand their stored model to the solver as a starting point. The camera
  // without a view has no model to give.
  const auto given = runner.get_given_devices();
  ASSERT_EQ(given.size(), 2u);
  ASSERT_EQ(given.count(1), 1u);
  ASSERT_EQ(given.count(5), 1u);
  const auto p = given.at(1).get_projection_matrix();
  const auto q = core_model.get_projection_matrix();
  // The negation used by the scene's record must be undone, so the rows are compared with their
  // original sign. The small tolerance leaves room for rounding on the way.
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(p(r, k), q(r, k), 1e-9) << r << "," << k;

  const auto& core = problem.intrinsic_priors[1];
  EXPECT_NEAR(core.aspect_ratio, 1.25, 1e-9);
  EXPECT_NEAR(core.focal, 1.1, 1e-9);
  EXPECT_NEAR(core.principal_point[0], 0.52, 1e-9);
  EXPECT_NEAR(core.principal_point[1], 0.49, 1e-9);
  // Zero variance is what holds a value fixed in the solve. The zeros are compared exactly because
  // even a tiny variance would let the core camera move.
  for (const double variance : {core.aspect_ratio_variance, core.focal_variance, core.skew_variance,
                                core.principal_point_variance[0], core.principal_point_variance[1], core.k1_variance,
                                core.k2_variance})
    EXPECT_EQ(variance, 0.0);
  const auto& core_pose = problem.pose_priors[1];
  EXPECT_EQ(core_pose.rotation_variance, 0.0);
  EXPECT_EQ(core_pose.translation_variance, 0.0);
  EXPECT_NEAR(core_pose.translation[0], -1.0, 1e-9);
  EXPECT_NEAR(core_pose.rotation(0, 2), oxel::math::rotation_y(0.2)(0, 2), 1e-9);

  // Refine and a camera without a view keep the defaults of a new prior.
  for (const std::uint64_t id : {5u, 6u}) {
    const auto& prior = problem.intrinsic_priors[id];
    EXPECT_EQ(prior.focal_variance, unconstrained_variance) << id;
    // The aspect ratio is fixed from the capture device's image size, as the next test shows with
    // 640 by 480. Without a device there is no size to use, so it stays free.
    EXPECT_EQ(prior.aspect_ratio_variance, unconstrained_variance) << id << ": no capture device";
    EXPECT_DOUBLE_EQ(prior.principal_point_variance[0], 0.01) << id;
    EXPECT_EQ(prior.skew_variance, 0.0) << id;
    EXPECT_EQ(prior.k1_variance, 0.0) << id;
  }
  EXPECT_EQ(problem.intrinsic_priors.count(7), 0u) << "not a camera or projector of the scene";
  // Labels follow the devices that are both in the problem and in the scene: 7 is not in the
  // scene, 8 has no observations and 2 was removed.
  EXPECT_EQ(runner.get_device_labels(),
            (std::map<std::uint64_t, std::string>{{1, "core"}, {5, "refine"}, {6, "no view"}}));
}

// Shows how each setting of a view turns into a mean and a variance, and that the units of the
// deviations differ from one setting to the next.
TEST_F(multi_view_scene, a_views_priors_enter_its_device_priors) {
  add_camera(1, "camera", 81);
  calibration_3d_interface& c = scene.calibrations[1];
  c.priors_focal_mode = 1;
  c.priors_focal_length = 0.8;
  // This deviation is relative to the focal length: 0.8 * 0.5 = 0.4, and squared that is the
  // variance of 0.16 expected below.
  c.priors_focal_length_deviation = 0.5;
  c.priors_use_lens_shift = true;
  c.priors_lens_shift = {0.1, -0.05};
  // These are absolute and get squared, 0.2 to 0.04 and 0.3 to 0.09. The shift itself is added to
  // the centre, so 0.1 and -0.05 become 0.6 and 0.45.
  c.priors_lens_shift_deviation = {0.2, 0.3};
  c.lens_distortion = true;
  c.priors_lens_distortion = {0.01, 0.02};
  c.priors_lens_distortion_deviation = {0.5, 0.25};
  c.priors_position_reference_id = 4;
  // A bit mask: bit 0 enters the position and bit 1 the orientation. The value 3 takes both, while
  // the second camera's 1 leaves its rotation unconstrained.
  c.priors_transformation_selection = 3;
  c.priors_position = {1.0, 2.0, 3.0};
  c.priors_position_deviation = 2.0;
  c.priors_orientation = oxel::math::rotation_z(0.3);
  c.priors_orientation_deviation = 0.5;
  add_camera(2, "position only", -1);
  scene.calibrations[2].priors_position_reference_id = 4;
  scene.calibrations[2].priors_transformation_selection = 1;
  add_camera(3, "own prior", -1);
  bundle_adjustment_problem base;
  // Cameras 2 and 3 have no capture device, so without these observations they would not be in the
  // problem and would get no priors.
  for (const std::uint64_t id : {1u, 2u, 3u}) base.observations[id][10] = observation{0.5, 0.5, 1.0};
  base.intrinsic_priors[3].focal = 3.0;
  base.intrinsic_priors[3].focal_variance = 7.0;

  runner.build_problem(base, scene_state);
  bundle_adjustment_problem problem = runner.get_problem();
  const auto& prior = problem.intrinsic_priors[1];
  EXPECT_DOUBLE_EQ(prior.aspect_ratio, 640.0 / 480.0);
  EXPECT_EQ(prior.aspect_ratio_variance, 0.0);
  EXPECT_DOUBLE_EQ(prior.focal, 0.8);
  EXPECT_DOUBLE_EQ(prior.focal_variance, 0.16);
  EXPECT_DOUBLE_EQ(prior.principal_point[0], 0.6);
  EXPECT_DOUBLE_EQ(prior.principal_point[1], 0.45);
  EXPECT_DOUBLE_EQ(prior.principal_point_variance[0], 0.04);
  EXPECT_DOUBLE_EQ(prior.principal_point_variance[1], 0.09);
  EXPECT_DOUBLE_EQ(prior.k1, 0.01);
  EXPECT_DOUBLE_EQ(prior.k2, 0.02);
  EXPECT_DOUBLE_EQ(prior.k1_variance, 0.5) << "distortion deviations are variances already";
  EXPECT_DOUBLE_EQ(prior.k2_variance, 0.25);
  const auto& pose = problem.pose_priors[1];
  EXPECT_EQ(pose.position, (vector3{1.0, 2.0, 3.0}));
  EXPECT_DOUBLE_EQ(pose.position_variance, 4.0);
  // The view's orientation is inverted by the transpose and then turned half a circle about x,
  // which flips the y and z axes. Swapping the two factors would give another rotation.
  const matrix3 expected = oxel::math::rotation_x(3.14159265358979323846) * oxel::math::rotation_z(0.3).transpose();
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(pose.rotation(r, k), expected(r, k), 1e-12);
  EXPECT_DOUBLE_EQ(pose.rotation_variance, 0.25);

  EXPECT_EQ(problem.pose_priors[2].rotation_variance, unconstrained_variance) << "bit 1 clear";
  EXPECT_DOUBLE_EQ(problem.pose_priors[2].position_variance, 1.0);
  EXPECT_DOUBLE_EQ(problem.intrinsic_priors[3].focal, 3.0) << "a prior of the base problem is kept";
  EXPECT_DOUBLE_EQ(problem.intrinsic_priors[3].focal_variance, 7.0);
  // The base's prior is taken whole, not merged with the view. Its untouched principal point
  // therefore stays free instead of getting the 0.01 that the runner gives a prior it makes
  // itself.
  EXPECT_EQ(problem.intrinsic_priors[3].principal_point_variance[0], unconstrained_variance);
  // Only 1 and 2 were looked up by operator[] above, so a pose prior made for camera 3 would show
  // up as a third entry.
  EXPECT_EQ(problem.pose_priors.size(), 2u) << "no reference, no pose prior";
}

TEST_F(multi_view_scene, the_ground_plane_gives_the_known_beacon_positions) {
  scene.primitives.push_back(oxel::test::slac_test_scene::object(10));
  scene.primitives.push_back({11, 7, "beacon 7", -1, {0, 0}});
  // Both nulls have the same second field, so it does not tell them apart; the beacon comes from
  // the nulls map.
  scene.primitives.push_back({12, 7, "no beacon", -1, {0, 0}});
  scene.nulls[11] = {7, vector3{1.0, 0.0, 0.0}};
  // A null with a negative beacon id must give no prior, although get_beacon succeeds for it and
  // it lies below the chosen ground object.
  scene.nulls[12] = {-1, vector3{5.0, 5.0, 5.0}};
  scene.add_below(10, {11, 7, "beacon 7", -1, {0, 0}});
  scene.add_below(10, {12, 7, "no beacon", -1, {0, 0}});
  // Point 7 disagrees on purpose with the null of beacon 7, which sits at x = 1, so the result
  // shows which of the two was written last.
  scene.rigid_points[10] = {{7, vector3{0.0, 0.0, 2.0}}, {8, vector3{0.0, 1.0, 0.0}}};
  struct ground_case {
    std::int32_t ground;
    std::map<std::uint64_t, vector3> priors;
  };
  const std::vector<ground_case> cases = {
      {-1, {{42, vector3{4.0, 4.0, 4.0}}}},
      // The object comes after its nulls: its rigid point 7 wins.
      {10, {{7, vector3{0.0, 0.0, 2.0}}, {8, vector3{0.0, 1.0, 0.0}}, {42, vector3{4.0, 4.0, 4.0}}}},
      {11, {{7, vector3{1.0, 0.0, 0.0}}, {42, vector3{4.0, 4.0, 4.0}}}},
  };
  bundle_adjustment_problem base;
  // A prior of the base for a beacon that the ground plane does not know. It must survive in every
  // case, and its variance is not compared because the ground plane did not set it.
  base.point_priors[42].position = {4.0, 4.0, 4.0};
  for (const ground_case& test : cases) {
    // The same runner is used for all cases, so each build has to start again from the base.
    // Otherwise point 8 of the object would still be there when the ground plane is the single
    // null 11.
    runner.set_ground_plane_id(test.ground);
    runner.build_problem(base, scene_state);
    std::map<std::uint64_t, vector3> priors;
    for (const auto& [id, prior] : runner.get_problem().point_priors) {
      priors[id] = prior.position;
      if (id != 42) { EXPECT_EQ(prior.variance, (vector3{1.0, 1.0, 1.0})) << test.ground; }
    }
    EXPECT_EQ(priors, test.priors) << "ground plane " << test.ground;
  }
}

TEST_F(multi_view_scene, a_calibration_builds_its_problem_and_runs_its_job_to_the_end) {
  // The test thread takes the role of the main thread, because it is the one that calls execute()
  // below.
  oxel::threading::main_thread_dispatcher::get_instance().set_owner(oxel::threading::get_current_thread_id());
  add_camera(1, "camera", 81)->add_light(3, 0.5, 0.5);
  runner.start_calibration({}, {}, scene_state);
  // The problem is complete as soon as start_calibration returns; only the solving is left to the
  // job.
  EXPECT_EQ(runner.get_problem().observations[1].count(3), 1u);
  // Each poll also runs the work queued for the main thread. Just waiting for the status would
  // leave that work undone.
  ASSERT_TRUE(oxel::test::eventually([&] {
    oxel::threading::main_thread_dispatcher::get_instance().execute();
    return runner.get_status_text() == "Completed";
  }));
}

// ---- The solved devices into the scene ----

TEST_F(multi_view_scene, the_solved_devices_take_their_projection_lens_and_reconstructed_points) {
  add_camera(1, "cam A", -1);
  add_projector(2, "proj B", 0);
  scene.primitives.push_back(oxel::test::slac_test_scene::object(3));
  // Gives the object a view record, so that it is skipped for not being a camera or projector and
  // not for lack of a view.
  scene.calibrations[3];
  add_camera(4, "unseen", -1);
  // Old correspondences of a camera that the solve has no observations for. They must be cleared,
  // not left beside the new projection.
  scene.calibrations[4].set_correspondences({vector3{1, 1, 1}}, {vector3{0.5, 0.5, 1}}, {true}, false, false, false);
  // This error and the pose transform below are leftovers of an earlier calibration; applying the
  // solve must reset them to zero and identity.
  scene.calibrations[1].p_err = 5.0;
  scene.calibrations[1].pose_transform = oxel::math::rotation4_x(0.5);

  projection_model a = camera_model(-1.0);
  a.set_distortion({0.01, -0.02});
  const projection_model b = camera_model(1.5);
  // Besides the two real devices: 3 is an object, 4 has no observations and 9 does not exist in
  // the scene.
  oxel::calibration::multi_view_calibration::device_map devices{
      {1, a}, {2, b}, {3, a}, {4, b}, {9, a}};
  const std::map<std::uint64_t, vector3> points{
      {10, vector3{0.0, 0.0, 0.0}}, {11, vector3{0.5, 0.2, 0.1}}, {12, vector3{-0.3, 0.4, 0.0}}};
  observations_t observed;
  for (const auto& [id, p] : points) {
    const vector2 u = image_of(a, p), w = image_of(b, p);
    observed[1][id] = observation{u[0], u[1], 1.0};
    observed[2][id] = observation{w[0], w[1], 1.0};
  }
  // The stored error is the mean distance over the points used: (0.03 + 0 + 0) / 3 = 0.01.
  observed[1][10].x += 0.03;                             // one pixel off: error 0.01
  observed[1][99] = observation{0.5, 0.5, 1.0};          // not reconstructed
  // With an observation of a reconstructed point, the object would have something to store if it
  // were wrongly treated as a device.
  observed[3][10] = observation{0.5, 0.5, 1.0};

  const oxel::test::log_capture log;
  runner.apply_solved_devices(devices, points, observed);

  const calibration_3d_interface& c = scene.calibrations[1];
  const auto p = a.get_projection_matrix();
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(c.affine_matrix(r, k), -p(r, k), 1e-12);
  EXPECT_EQ(c.pose_transform, matrix4::identity());
  EXPECT_EQ(c.p_err, 0.0);
  EXPECT_TRUE(c.is_3D);
  EXPECT_DOUBLE_EQ(c.lens_K1, 0.01);
  EXPECT_DOUBLE_EQ(c.lens_K2, -0.02);
  ASSERT_EQ(c.points_3d.size(), 3u) << "the unreconstructed point is left out";
  ASSERT_EQ(c.pixels.size(), 3u);
  EXPECT_EQ(c.is_active, std::vector<bool>(3, true));
  // The points are stored in id order, so index 1 is point 11. The y is stored as observed,
  // without the flip applied when beacons are read.
  EXPECT_EQ(c.pixels[1], (vector3{observed[1][11].x, observed[1][11].y, 0.0}));
  EXPECT_NEAR(c.c_err, 0.01, 1e-9);
  EXPECT_NEAR(scene.calibrations[2].c_err, 0.0, 1e-9);
  EXPECT_TRUE(scene.calibrations[4].points_3d.empty());
  EXPECT_FALSE(scene.calibrations[3].is_3D) << "an object is no device";

  std::ostringstream first;
  // The expected text is built from the stored error, since rounding can leave a tiny nonzero
  // value for the projector that no fixed string would match.
  first << "Scanless calibration for:  cam A - error : " << c.c_err * 1024.0;
  std::ostringstream second;
  second << "Scanless calibration for:  proj B - error : " << scene.calibrations[2].c_err * 1024.0;
  EXPECT_EQ(log.texts(oxel::INFO),
            (std::vector<std::string>{first.str(), "Num points : 3 / 3", second.str(), "Num points : 3 / 3",
                                      "Scanless calibration for:  unseen - error : 0", "Num points : 0 / 0"}));
  // Every device written to is told once, in id order, including camera 4 without points. The
  // object 3 and the unknown id 9 are not told.
  EXPECT_EQ(scene.updated, (std::vector<std::int32_t>{1, 2, 4}));
}

TEST_F(multi_view_scene, a_tracking_camera_is_read_with_its_infrared_off_and_gets_it_back_with_its_solve) {
  // Set up by hand because add_camera would put a beacon_camera on the slot, and this test needs a
  // tracking camera with infrared settings.
  const auto d = oxel::test::slac_test_scene::camera(1, "tracker", 83);
  scene.add_entry(scene_state, d);
  scene.primitives.push_back(d);
  scene.calibrations[1];
  auto tracking = oxel::test::add_tracking_camera_device(83, "OptiTrack - 1");
  slots.push_back(83);
  oxel::device::optitrack_settings settings = tracking->get_camera_settings();
  settings.ir_power = 15.0f;
  tracking->set_camera_settings(settings);
  add_camera(2, "plain", 84);

  runner.build_problem({}, scene_state);
  EXPECT_EQ(tracking->get_camera_settings().ir_power, 0.0f);
  // The power is remembered as a whole number under the camera's id. The plain camera on slot 84
  // has no such setting and gets no entry.
  EXPECT_EQ(runner.get_saved_ir_powers(), (std::map<std::uint64_t, std::int32_t>{{1, 15}}));

  // A second tracking camera, solved but never switched off by the build.
  const auto other = oxel::test::slac_test_scene::camera(3, "other tracker", 85);
  // Added after the build and not entered in the scene state, so no power has been saved for it.
  scene.primitives.push_back(other);
  scene.calibrations[3];
  auto untouched = oxel::test::add_tracking_camera_device(85, "OptiTrack - 2");
  slots.push_back(85);
  settings.ir_power = 9.0f;
  untouched->set_camera_settings(settings);

  // Camera 1 gets its saved 15 back. Camera 3 has nothing saved and must keep its 9; writing a
  // default of zero would switch its infrared off.
  runner.apply_solved_devices({{1, camera_model(0.0)}, {3, camera_model(0.5)}}, {}, {});
  EXPECT_EQ(tracking->get_camera_settings().ir_power, 15.0f);
  EXPECT_EQ(untouched->get_camera_settings().ir_power, 9.0f);
}

}  // namespace
