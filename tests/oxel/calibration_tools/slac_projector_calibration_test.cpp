// The projector solve from a camera's decode, on a synthetic scene with
// ground truth: a calibrated camera and a projector of known intrinsics and
// pose facing three faces of a unit box that carries rigid points. The
// camera's decode (the projector position seen at each camera pixel) is
// computed from the two devices, quantised to the code's cells and noised
// with a fixed seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "oxel/calibration_tools/slac_reference_object.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/config_singleton.h"
#include "oxel/log_level.h"
#include "oxel/singleton.h"
#include "tests/support/log_capture.h"

namespace {

using oxel::calibration::calibration_3d_interface;
using oxel::calibration::grid_correspondence;
using oxel::calibration::slac_decode_result;
using oxel::calibration::slac_preset;
using oxel::calibration::slac_preset_data;
using oxel::calibration::slac_reference_object;
using oxel::calibration::structured_light_auto_calibration;
using vector2 = calibration_3d_interface::vector2;
using vector3 = calibration_3d_interface::vector3;

constexpr int camera_width = 160;
constexpr int camera_height = 120;
constexpr unsigned test_seed = 20261229;

// A pinhole device looking at a target, y up in the world; image positions
// normalised, y down.
struct pinhole {
  vector3 position;
  vector3 forward, right, down;
  double focal;   // over the image width
  double aspect;  // width / height

  pinhole(const vector3& at, const vector3& target, double f, double width_over_height)
      : position(at), focal(f), aspect(width_over_height) {
    forward = oxel::math::normalized(target - at);
    right = oxel::math::normalized(oxel::math::cross(forward, vector3{0.0, 1.0, 0.0}));
    down = oxel::math::cross(forward, right);
  }
  vector3 project(const vector3& p) const {
    const vector3 d = p - position;
    const double z = oxel::math::dot(d, forward);
    return vector3{0.5 + focal * oxel::math::dot(d, right) / z, 0.5 + focal * aspect * oxel::math::dot(d, down) / z,
                   1.0};
  }
  vector3 ray(double x, double y) const {
    return forward + right * ((x - 0.5) / focal) + down * ((y - 0.5) / (focal * aspect));
  }
};

// An axis-aligned box, its rays hit by the slab test.
class box_object : public slac_reference_object {
 public:
  box_object(const vector3& low, const vector3& high, std::vector<rigid_point> points = {})
      : low_(low), high_(high), points_(std::move(points)) {}
  std::vector<rigid_point> get_world_rigid_points() const override { return points_; }
  bool intersect_ray(const vector3& origin, const vector3& direction, vector3& hit, double min_t) const override {
    double t0 = -1e300;
    double t1 = 1e300;
    for (int a = 0; a < 3; ++a) {
      if (std::abs(direction[a]) < 1e-15) {
        if (origin[a] < low_[a] || origin[a] > high_[a]) return false;
        continue;
      }
      double ta = (low_[a] - origin[a]) / direction[a];
      double tb = (high_[a] - origin[a]) / direction[a];
      if (ta > tb) std::swap(ta, tb);
      t0 = std::max(t0, ta);
      t1 = std::min(t1, tb);
    }
    if (t0 > t1) return false;
    const double t = t0 >= min_t ? t0 : t1;
    if (t < min_t) return false;
    hit = origin + direction * t;
    return true;
  }

 private:
  vector3 low_, high_;
  std::vector<rigid_point> points_;
};

// Rigid points (passive, id 0) on the three faces both devices see.
std::vector<slac_reference_object::rigid_point> face_points() {
  std::vector<slac_reference_object::rigid_point> points;
  const double steps[] = {-0.35, -0.1, 0.15, 0.4};
  for (double u : steps) {
    for (double v : steps) {
      points.push_back({0, vector3{0.5, u, v}});
      points.push_back({0, vector3{u, 0.5, v}});
      points.push_back({0, vector3{u, v, 0.5}});
    }
  }
  return points;
}

struct scene {
  pinhole camera_model{vector3{1.4, 1.0, 1.9}, vector3{0.0, 0.0, 0.0}, 1.0, 4.0 / 3.0};
  pinhole projector_model{vector3{0.7, 1.5, 1.7}, vector3{0.05, 0.0, 0.0}, 0.9, 1.0};
  box_object box{vector3{-0.5, -0.5, -0.5}, vector3{0.5, 0.5, 0.5}, face_points()};
  calibration_3d_interface camera;

  scene() {
    // The camera solved from exact pairs on the box.
    std::vector<vector3> points;
    std::vector<vector3> pixels;
    for (const auto& rp : face_points()) {
      points.push_back(rp.position);
      pixels.push_back(camera_model.project(rp.position));
    }
    camera.set_correspondences(points, pixels, std::vector<bool>(points.size(), true), true, true, false);
  }

  // The projector position lighting each camera pixel: code cells of 1/1024
  // and noise of that deviation; no light off the box or outside the projector.
  slac_decode_result decode(double noise, unsigned seed) const {
    std::mt19937 random(seed);
    std::normal_distribution<double> jitter(0.0, noise);
    slac_decode_result result;
    result.width = camera_width;
    result.height = camera_height;
    result.image.assign(static_cast<std::size_t>(camera_width * camera_height * 3), 0.0f);
    for (int y = 0; y < camera_height; ++y) {
      for (int x = 0; x < camera_width; ++x) {
        const std::size_t at = static_cast<std::size_t>((y * camera_width + x) * 3);
        result.image[at + 2] = 1.0f;
        vector3 hit;
        const vector3 direction = camera_model.ray((x + 0.5) / camera_width, (y + 0.5) / camera_height);
        if (!box.intersect_ray(camera_model.position, direction, hit, 0.0)) continue;
        // Lit only where the projector sees the same surface point.
        vector3 lit;
        if (!box.intersect_ray(projector_model.position, hit - projector_model.position, lit, 0.0) ||
            oxel::math::length(lit - hit) > 1e-6) {
          continue;
        }
        const vector3 p = projector_model.project(hit);
        if (p[0] < 0.0 || p[0] >= 1.0 || p[1] < 0.0 || p[1] >= 1.0) continue;
        const double cell_x = (std::floor(p[0] * 1024.0) + 0.5) / 1024.0;
        const double cell_y = (std::floor((1.0 - p[1]) * 1024.0) + 0.5) / 1024.0;
        result.image[at] = static_cast<float>(cell_x + jitter(random));
        result.image[at + 1] = static_cast<float>(cell_y + jitter(random));
        result.image[at + 2] = 0.0f;
      }
    }
    return result;
  }

  // The spots of a grid pattern: projector cells cast onto the box and seen by the camera.
  std::vector<grid_correspondence> grid() const {
    std::vector<grid_correspondence> spots;
    for (int j = 1; j < 16; ++j) {
      for (int i = 1; i < 16; ++i) {
        const double px = i / 16.0;
        const double py = j / 16.0;
        vector3 hit;
        if (!box.intersect_ray(projector_model.position, projector_model.ray(px, py), hit, 0.0)) continue;
        const vector3 c = camera_model.project(hit);
        vector3 seen;
        if (!box.intersect_ray(camera_model.position, hit - camera_model.position, seen, 0.0) ||
            oxel::math::length(seen - hit) > 1e-6) {
          continue;
        }
        spots.push_back({c[0], c[1], px, 1.0 - py});
      }
    }
    return spots;
  }
};

slac_preset state_of(std::int32_t apply_mode, std::int32_t pattern_mode, double max_error) {
  slac_preset state;
  state.apply_calib_mode = apply_mode;
  state.pattern_mode = pattern_mode;
  state.calib_points_mode = 1;
  state.max_error = max_error;
  state.sl_window = 2;
  return state;
}

slac_preset_data entry_with(const slac_decode_result& result) {
  slac_preset_data entry;
  entry.set_decode_result(0, result);
  return entry;
}

double distance(const vector3& a, const vector3& b) { return oxel::math::length(a - b); }

// The scene spans about 2.5 m (the devices' distance to the box).
constexpr double scene_size = 2.5;

class projector_solve : public ::testing::Test {
 protected:
  void SetUp() override {
    std::srand(test_seed);
    RecordProperty("seed", static_cast<int>(test_seed));
  }
  void TearDown() override {
    oxel::config_singleton::set_static_menu_state(39, false);
    if (HasFailure()) std::printf("rand() seed: %u\n", test_seed);
  }
  scene s;
  structured_light_auto_calibration engine;
};

}  // namespace

TEST_F(projector_solve, a_coded_pattern_decode_places_the_projector) {
  ASSERT_TRUE(s.camera.has_computed_calibration());
  ASSERT_LT(s.camera.compute_error(), 1e-6);
  engine.set_presets({state_of(1, 1, 5.0)}, 0);
  slac_preset_data entry = entry_with(s.decode(0.0002, 7));
  calibration_3d_interface projector;
  const double error = engine.calibrate_projector(s.camera, projector, &s.box, &entry, 0, {});
  ASSERT_GE(error, 0.0);
  EXPECT_LT(error * 1024.0, 2.0);
  EXPECT_LT(distance(projector.get_position(false), s.projector_model.position), 0.02 * scene_size);
  // A point of the box lands where the projector lights it.
  const vector3 probe{0.5, 0.2, 0.1};
  const vector3 expected = s.projector_model.project(probe);
  const vector3 solved = projector.project_point(probe, false, false);
  EXPECT_NEAR(solved[0], expected[0], 0.005);
  EXPECT_NEAR(solved[1], expected[1], 0.005);
}

TEST_F(projector_solve, a_grid_pattern_casts_the_spots_onto_the_reference_object) {
  engine.set_presets({state_of(1, 0, 5.0)}, 0);
  slac_preset_data entry = entry_with(s.decode(0.0002, 7));
  entry.stored_correspondences = {s.grid()};
  ASSERT_GT(entry.stored_correspondences[0].size(), 30u);
  calibration_3d_interface projector;
  const double error = engine.calibrate_projector(s.camera, projector, &s.box, &entry, 0, {});
  ASSERT_GE(error, 0.0);
  EXPECT_LT(error * 1024.0, 2.0);
  EXPECT_EQ(entry.correspondences.size(), entry.stored_correspondences[0].size());
  EXPECT_LT(distance(projector.get_position(false), s.projector_model.position), 0.02 * scene_size);
}

TEST_F(projector_solve, the_bound_the_pair_count_and_the_modes_decide_what_is_kept) {
  calibration_3d_interface solved;
  {
    engine.set_presets({state_of(1, 1, 5.0)}, 0);
    slac_preset_data entry = entry_with(s.decode(0.0002, 7));
    ASSERT_GE(engine.calibrate_projector(s.camera, solved, &s.box, &entry, 0, {}), 0.0);
  }
  const std::size_t solved_points = solved.points_3d.size();
  const auto three_points = [&] {
    std::vector<slac_reference_object::rigid_point> points = face_points();
    points.resize(3);
    return box_object(vector3{-0.5, -0.5, -0.5}, vector3{0.5, 0.5, 0.5}, points);
  }();

  struct solve_case {
    const char* what;
    slac_preset state;
    double noise;
    bool few_points;
    bool append;
    bool accepted;  // the projector changed
    double result;  // -2: any error >= 0
  };
  slac_preset pose = state_of(2, 1, 5.0);
  slac_preset sensor_off = state_of(1, 1, 5.0);
  sensor_off.input_calib_mode = 6;
  sensor_off.lsd.light_sensor_mode = 0;
  slac_preset sensor_on = sensor_off;
  sensor_on.lsd.light_sensor_mode = 1;
  const std::vector<solve_case> cases = {
      {"a noisy decode within no bound", state_of(1, 1, 0.0), 0.08, false, false, true, -2.0},
      {"a noisy decode over the bound", state_of(1, 1, 5.0), 0.08, false, false, false, -1.0},
      {"three pairs", state_of(1, 1, 0.0), 0.0002, true, false, false, -1.0},
      {"three pairs appended", state_of(1, 1, 5.0), 0.0002, true, true, true, -2.0},
      {"light sensors off", sensor_off, 0.0002, false, false, false, 0.0},
      {"light sensors on", sensor_on, 0.0002, false, false, false, -1.0},
  };
  for (const solve_case& c : cases) {
    SCOPED_TRACE(c.what);
    engine.set_presets({c.state}, 0);
    slac_preset_data entry = entry_with(s.decode(c.noise, 11));
    entry.append_calib_points = c.append;
    oxel::config_singleton::set_static_menu_state(39, c.append);
    calibration_3d_interface projector = solved;
    const double result =
        engine.calibrate_projector(s.camera, projector, c.few_points ? &three_points : &s.box, &entry, 0, {});
    if (c.result == -2.0) {
      EXPECT_GE(result, 0.0);
    } else {
      EXPECT_EQ(result, c.result);
    }
    EXPECT_EQ(projector.points_3d != solved.points_3d || projector.pixels != solved.pixels, c.accepted);
    if (c.append) EXPECT_EQ(projector.points_3d.size(), solved_points + 3);
  }

  // "Compute Pose" hands back the pose error of the projector it refitted.
  engine.set_presets({pose}, 0);
  slac_preset_data entry = entry_with(s.decode(0.0002, 11));
  calibration_3d_interface projector = solved;
  const double result = engine.calibrate_projector(s.camera, projector, &s.box, &entry, 0, {});
  EXPECT_EQ(result, projector.p_err);
  EXPECT_GE(result, 0.0);
}

TEST_F(projector_solve, an_occluder_between_camera_and_point_leaves_the_point_out) {
  engine.set_presets({state_of(1, 1, 5.0)}, 0);
  slac_preset_data entry = entry_with(s.decode(0.0002, 7));
  // A thin plate in front of the camera, hiding the points around (0.5, 0.4, 0.4).
  const vector3 hidden{0.5, 0.4, 0.4};
  const vector3 centre = s.camera_model.position;
  const vector3 mid = centre + (hidden - centre) * 0.5;
  const box_object plate(mid - vector3{0.02, 0.02, 0.02}, mid + vector3{0.02, 0.02, 0.02});
  // Behind the points: never in the way.
  const box_object behind(vector3{-3.0, -3.0, -3.0}, vector3{-2.9, -2.9, -2.9});
  oxel::test::log_capture log;
  calibration_3d_interface projector;
  const double error = engine.calibrate_projector(s.camera, projector, &s.box, &entry, 0, {&behind, &plate});
  ASSERT_GE(error, 0.0);
  EXPECT_EQ(log.count(oxel::INFO, "\ncam pos : "), 1);
  EXPECT_EQ(log.count(oxel::INFO, "\nintersect dist : "), 1);
  for (std::size_t i = 0; i < projector.points_3d.size(); ++i) {
    if (distance(projector.points_3d[i], hidden) < 1e-9) EXPECT_FALSE(projector.is_active[i]);
  }
}

TEST_F(projector_solve, without_an_entry_an_object_or_a_decode_nothing_is_solved) {
  engine.set_presets({state_of(1, 1, 5.0)}, 0);
  slac_preset_data entry;  // no decoded image
  calibration_3d_interface projector;
  EXPECT_EQ(engine.calibrate_projector(s.camera, projector, &s.box, &entry, 0, {}), -1.0);
  EXPECT_TRUE(projector.points_3d.empty());
}
