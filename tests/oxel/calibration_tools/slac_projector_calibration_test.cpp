// The projector solve from a camera's decode, on a synthetic scene with
// ground truth: a calibrated camera and a projector of known intrinsics and
// pose facing three faces of a unit box that carries rigid points. The
// camera's decode (the projector position seen at each camera pixel) is
// computed from the two devices, quantised to the code's cells and noised
// with a fixed seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "oxel/calibration/random_draws.h"
#include "oxel/calibration_tools/best_subset_calibration.h"
#include "oxel/calibration_tools/slac_reference_object.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/config_singleton.h"
#include "oxel/log_level.h"
#include "oxel/singleton.h"
#include "tests/oxel/calibration_tools/slac_synthetic_scene.h"
#include "tests/support/log_capture.h"

namespace {

using oxel::calibration::calibration_3d_interface;
using oxel::calibration::slac_decode_result;
using oxel::calibration::slac_preset;
using oxel::calibration::slac_preset_data;
using oxel::calibration::slac_reference_object;
using oxel::calibration::structured_light_auto_calibration;
using vector3 = calibration_3d_interface::vector3;

using oxel::test::slac_synthetic::box_object;
using oxel::test::slac_synthetic::face_points;
using oxel::test::slac_synthetic::scene;
using oxel::test::slac_synthetic::scene_size;

constexpr unsigned test_seed = 20261229;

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

// One solve twice, the C library's generator reseeded and drawn from
// between: the solve draws from a generator of its own, so both give the
// same projection, bit for bit, and the same error.
TEST_F(projector_solve, one_data_set_solves_to_one_result_whatever_else_draws) {
  engine.set_presets({state_of(1, 1, 5.0)}, 0);
  slac_preset_data entry = entry_with(s.decode(0.0004, 11));
  calibration_3d_interface first, second;
  const double first_error = engine.calibrate_projector(s.camera, first, &s.box, &entry, 0, {});
  ASSERT_GE(first_error, 0.0);
  std::srand(4242);
  for (int i = 0; i < 33; ++i) static_cast<void>(std::rand());
  const double second_error = engine.calibrate_projector(s.camera, second, &s.box, &entry, 0, {});
  EXPECT_EQ(second_error, first_error);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(second.affine_matrix(r, c), first.affine_matrix(r, c)) << r << ", " << c;
  EXPECT_EQ(second.is_active, first.is_active) << "the same subset";
}

// The camera's own points on the box's edges and corners, where it sees one
// face beside another or beside nothing: a window of the decode around such
// a point holds the positions of one side only.
calibration_3d_interface camera_of_edge_points(const oxel::test::slac_synthetic::pinhole& model) {
  std::vector<vector3> points;
  for (const double u : {-0.5, -0.2, 0.1, 0.4}) {
    points.push_back({0.5, 0.5, u});
    points.push_back({0.5, u, 0.5});
    points.push_back({u, 0.5, 0.5});
  }
  for (const vector3& corner : {vector3{0.5, 0.5, 0.5}, vector3{0.5, -0.5, 0.5}, vector3{-0.5, 0.5, 0.5},
                                vector3{0.5, 0.5, -0.5}, vector3{0.5, -0.5, -0.5}, vector3{-0.5, 0.5, -0.5},
                                vector3{-0.5, -0.5, 0.5}})
    points.push_back(corner);
  std::vector<vector3> pixels;
  for (const vector3& p : points) pixels.push_back(model.project(p));
  calibration_3d_interface camera;
  camera.set_correspondences(points, pixels, std::vector<bool>(points.size(), true), true, true, false);
  return camera;
}

// How far (normalised) the solved projector puts points of the box's three
// lit faces from where the true one lights them, at worst.
double worst_miss(const calibration_3d_interface& projector, const scene& s) {
  double worst = 0.0;
  for (const auto& rp : face_points()) {
    const vector3 expected = s.projector_model.project(rp.position);
    const vector3 solved = projector.project_point(rp.position, false, false);
    worst = std::max({worst, std::abs(solved[0] - expected[0]), std::abs(solved[1] - expected[1])});
  }
  return worst;
}

// "Grid Points" with a coded pattern: the decode's pixels, each whose
// window lies on one lit face, cast onto the reference object, place the
// projector as the code's cells allow, however the camera's own points lie.
// Read at the camera's points on the box's edges (the coded patterns'
// other way), the one-sided windows would put the projector off: most of
// those pairs disagree with the solve, which is refused.
TEST_F(projector_solve, grid_points_with_a_coded_pattern_cast_the_decoded_pixels_onto_the_object) {
  calibration_3d_interface camera = camera_of_edge_points(s.camera_model);
  ASSERT_TRUE(camera.has_computed_calibration());
  ASSERT_LT(camera.compute_error(), 1e-6);
  struct points_case {
    const char* what;
    std::int32_t points_mode;
    bool close;
  };
  for (const points_case& c : {points_case{"grid points", 3, true}, points_case{"the camera's points", 0, false}}) {
    SCOPED_TRACE(c.what);
    slac_preset state = state_of(1, 1, 0.0);
    state.calib_points_mode = c.points_mode;
    engine.set_presets({state}, 0);
    slac_preset_data entry = entry_with(s.decode(0.0, 7));
    calibration_3d_interface projector;
    const double error = engine.calibrate_projector(camera, projector, &s.box, &entry, 0, {});
    if (c.close) {
      ASSERT_GE(error, 0.0);
      const double miss = worst_miss(projector, s) * 1024.0;
      const double off = distance(projector.get_position(false), s.projector_model.position) / scene_size;
      EXPECT_GT(engine.get_projector_correspondence_count(), 100);
      EXPECT_LT(miss, 0.5) << "of 1024 pixels";
      EXPECT_LT(off, 0.004);
    } else {
      EXPECT_LT(error, 0.0);
      EXPECT_NE(engine.get_projector_failure().find("pairs agree with its solve"), std::string::npos)
          << engine.get_projector_failure();
      EXPECT_FALSE(projector.has_computed_calibration()) << "the projector keeps its calibration";
    }
  }
}

// The inverted Gray code codes projector pixels over a code of a power of
// two above the projector's size (1024 for 960 x 540): the decoded
// positions, shares of the code, become shares of the projector's picture,
// so the solved projector lights the box where the true one does.
TEST_F(projector_solve, the_inverted_gray_codes_positions_count_in_the_projectors_pixels) {
  slac_preset state = state_of(1, 2, 0.0);
  for (const std::int32_t points_mode : {1, 3}) {
    SCOPED_TRACE(points_mode);
    state.calib_points_mode = points_mode;
    engine.set_presets({state}, 0);
    engine.fit_code_to_projector(960, 540);
    slac_decode_result decode = s.decode(0.0, 7);
    for (std::size_t at = 0; at + 2 < decode.image.size(); at += 3) {
      if (decode.image[at + 2] != 0.0f) continue;
      decode.image[at] = static_cast<float>((std::floor(decode.image[at] * 960.0) + 0.5) / 1024.0);
      decode.image[at + 1] = static_cast<float>((std::floor(decode.image[at + 1] * 540.0) + 0.5) / 1024.0);
    }
    slac_preset_data entry = entry_with(decode);
    entry.output_id_list = {oxel::calibration::slac_output("", 7, 0, {960, 540}, true)};
    calibration_3d_interface projector;
    ASSERT_GE(engine.calibrate_projector(s.camera, projector, &s.box, &entry, 0, {}), 0.0);
    // (Read at the rigid points, the best 9 of them solve: some pixels off.)
    EXPECT_LT(worst_miss(projector, s) * 1024.0, points_mode == 3 ? 1.0 : 8.0) << "of 1024 pixels";
  }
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
      // Without a bound on the error a decode this noisy is still refused:
      // most of its pairs disagree with any solve.
      {"a noisy decode within no bound", state_of(1, 1, 0.0), 0.08, false, false, false, -1.0},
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
    if (c.append) { EXPECT_EQ(projector.points_3d.size(), solved_points + 3); }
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
    if (distance(projector.points_3d[i], hidden) < 1e-9) { EXPECT_FALSE(projector.is_active[i]); }
  }
}

TEST_F(projector_solve, without_an_entry_an_object_or_a_decode_nothing_is_solved) {
  engine.set_presets({state_of(1, 1, 5.0)}, 0);
  slac_preset_data entry;  // no decoded image
  calibration_3d_interface projector;
  EXPECT_EQ(engine.calibrate_projector(s.camera, projector, &s.box, &entry, 0, {}), -1.0);
  EXPECT_TRUE(projector.points_3d.empty());
}

namespace {

// The decode with the pixels that `lost(x, y)` names left undecoded.
template <class lost_pixel>
slac_decode_result without_pixels(slac_decode_result decode, lost_pixel lost) {
  for (int y = 0; y < decode.height; ++y)
    for (int x = 0; x < decode.width; ++x)
      if (lost(x, y)) decode.image[static_cast<std::size_t>((y * decode.width + x) * 3 + 2)] = 1.0f;
  return decode;
}

// Every pixel lost with the chance `share`, from a seed.
slac_decode_result with_pixels_lost_at_random(const slac_decode_result& decode, double share, unsigned seed) {
  std::mt19937 random(seed);
  std::bernoulli_distribution lose(share);
  std::vector<bool> lost(static_cast<std::size_t>(decode.width * decode.height));
  for (std::size_t i = 0; i < lost.size(); ++i) lost[i] = lose(random);
  return without_pixels(decode, [&](int x, int y) { return lost[static_cast<std::size_t>(y * decode.width + x)]; });
}

// A "Grid Points" state of a coded pattern, its solve accepted whatever its
// error, with windows of `window` half size.
slac_preset grid_points_state(int window) {
  slac_preset state = state_of(1, 1, 0.0);
  state.calib_points_mode = 3;
  state.sl_window = window;
  return state;
}

// The pairs of the solve's lists that lie off where the true projector puts
// their point by more than `by` (normalised) along either axis.
int pairs_off(const calibration_3d_interface& solved, const scene& s, double by) {
  int off = 0;
  for (std::size_t i = 0; i < solved.points_3d.size() && i < solved.pixels.size(); ++i) {
    const vector3 truth = s.projector_model.project(solved.points_3d[i]);
    if (std::abs(solved.pixels[i][0] - truth[0]) > by || std::abs(solved.pixels[i][1] - truth[1]) > by) ++off;
  }
  return off;
}

}  // namespace

// "Grid Points" with a coded pattern in the state's own 11 x 11 windows: a
// window needs half its pixels decoded, not all, so a decode that lost
// pixels here and there (a noisy picture, the rows a flickering light
// spoilt) or misread a few gives nearly the pairs of the whole one, and the
// solve places the projector as well.
TEST_F(projector_solve, a_sample_window_needs_a_share_of_its_pixels_decoded_not_all) {
  engine.set_presets({grid_points_state(5)}, 0);
  const slac_decode_result whole = s.decode(0.0, 7);
  const auto solve = [&](const slac_decode_result& decode, calibration_3d_interface& projector) {
    slac_preset_data entry = entry_with(decode);
    return engine.calibrate_projector(s.camera, projector, &s.box, &entry, 0, {});
  };
  calibration_3d_interface from_whole;
  ASSERT_GE(solve(whole, from_whole), 0.0);
  const int whole_pairs = engine.get_projector_correspondence_count();
  ASSERT_GT(whole_pairs, 40);

  slac_decode_result misread = whole;
  {
    std::mt19937 random(test_seed);
    std::bernoulli_distribution pick(0.03);
    std::uniform_real_distribution<float> anywhere(0.0f, 1.0f);
    for (std::size_t at = 0; at + 2 < misread.image.size(); at += 3)
      if (misread.image[at + 2] == 0.0f && pick(random)) {
        misread.image[at] = anywhere(random);
        misread.image[at + 1] = anywhere(random);
      }
  }
  struct loss_case {
    const char* what;
    slac_decode_result decode;
  };
  const loss_case cases[] = {
      {"7 % of the pixels lost at random", with_pixels_lost_at_random(whole, 0.07, test_seed)},
      {"3 rows of every 16 lost", without_pixels(whole, [](int, int y) { return y % 16 < 3; })},
      {"3 % of the pixels misread", misread},
  };
  for (const loss_case& c : cases) {
    SCOPED_TRACE(c.what);
    calibration_3d_interface projector;
    ASSERT_GE(solve(c.decode, projector), 0.0);
    EXPECT_GE(engine.get_projector_correspondence_count(), whole_pairs * 0.8) << "of " << whole_pairs;
    EXPECT_LT(worst_miss(projector, s) * 1024.0, 0.5) << "of 1024 pixels";
    EXPECT_LT(distance(projector.get_position(false), s.projector_model.position), 0.01) << "metres";
  }
}

// A window across the edge of two surfaces that both decoded (here the
// camera's right third sees a second surface, its positions 30 projector
// pixels on, which the solve leaves out) holds two planes: it is left out, so that every pair is the
// position of one surface or of the other, none a blend.
TEST_F(projector_solve, a_window_across_two_surfaces_is_left_out) {
  const double shift = 30.0 / 1024.0;
  struct edge_case {
    const char* what;
    bool (*second)(int x, int y);
  };
  const edge_case cases[] = {
      {"an upright edge", [](int x, int) { return x >= 107; }},
      {"a slanted edge", [](int x, int y) { return x + y >= 170; }},
  };
  engine.set_presets({grid_points_state(2)}, 0);
  for (const edge_case& c : cases) {
    SCOPED_TRACE(c.what);
    slac_decode_result decode = s.decode(0.0, 7);
    for (int y = 0; y < decode.height; ++y)
      for (int x = 0; x < decode.width; ++x)
        if (c.second(x, y))
          decode.image[static_cast<std::size_t>((y * decode.width + x) * 3)] += static_cast<float>(shift);
    slac_preset_data entry = entry_with(decode);
    calibration_3d_interface projector;
    ASSERT_GE(engine.calibrate_projector(s.camera, projector, &s.box, &entry, 0, {}), 0.0);
    int first = 0;
    int second = 0;
    for (std::size_t i = 0; i < projector.points_3d.size(); ++i) {
      const vector3 truth = s.projector_model.project(projector.points_3d[i]);
      const vector3& pair = projector.pixels[i];
      const double off_first = std::max(std::abs(pair[0] - truth[0]), std::abs(pair[1] - truth[1]));
      const double off_second = std::max(std::abs(pair[0] - truth[0] - shift), std::abs(pair[1] - truth[1]));
      EXPECT_LT(std::min(off_first, off_second) * 1024.0, 1.0) << "pair " << i << " blends the two surfaces";
      (off_first < off_second ? first : second) += 1;
    }
    EXPECT_GT(first, 10);
    EXPECT_GT(second, 10);
  }
}

// Where the state's windows hold too little of a sparse decode, the pairs
// come from smaller windows, then from the decoded pixels themselves (the
// solve's subset search leaves their misreads out): the solve still places
// the projector, and one INFO line says where the pairs came from.
TEST_F(projector_solve, where_windows_are_too_few_the_solve_falls_back_to_smaller_ones_then_to_pixels) {
  struct sparse_case {
    const char* what;
    double lost;
    const char* taken;
  };
  const sparse_case cases[] = {
      {"60 % of the pixels lost", 0.6, "from windows of 5 x 5 pixels."},
      {"96 % of the pixels lost", 0.96, "from single decoded pixels."},
  };
  engine.set_presets({grid_points_state(5)}, 0);
  for (const sparse_case& c : cases) {
    SCOPED_TRACE(c.what);
    slac_preset_data entry = entry_with(with_pixels_lost_at_random(s.decode(0.0, 7), c.lost, test_seed));
    entry.name = "C1";
    oxel::test::log_capture log;
    calibration_3d_interface projector;
    ASSERT_GE(engine.calibrate_projector(s.camera, projector, &s.box, &entry, 0, {}), 0.0)
        << engine.get_projector_failure();
    EXPECT_GT(engine.get_projector_correspondence_count(), 20);
    // (The state's windows, on their overlapping grid, give a few pairs or none.)
    EXPECT_EQ(log.count(oxel::INFO, " pairs from windows of 11 x 11 pixels of its decode; the solve takes "), 1);
    EXPECT_EQ(log.count(oxel::INFO, "Camera \"C1\": "), 1);
    EXPECT_EQ(log.count(oxel::INFO, c.taken), 1);
    EXPECT_LT(worst_miss(projector, s) * 1024.0, 1.0) << "of 1024 pixels";
    EXPECT_LT(distance(projector.get_position(false), s.projector_model.position), 0.01) << "metres";
  }
}

// The solve's outlier handling (the subset search, then every pair within 2
// pixels of its solve): a decode whose every patch of camera pixels (the
// size of a sample window, 5 x 5) is off by noise of 0.3 projector pixels,
// and 10 or 20 % of the patches off by far (20 to 200 pixels) or a little
// (3 to 8), gives up to as many wrong pairs and still places
// the projector within 1 cm and 0.2 degrees, at an error within a pixel.
// (The draw is one where, at 20 %, the subset search's solve and one solve
// from the pairs agreeing with it ended 0.55 degrees off.)
TEST_F(projector_solve, a_decode_with_wrong_pairs_solves_within_the_bounds) {
  const unsigned draw = test_seed + 9;
  const int window = 2;
  engine.set_presets({grid_points_state(window)}, 0);
  const double pixel = 1.0 / 1024.0;
  const int patch = 2 * window + 1;
  for (const double wrong : {0.0, 0.1, 0.2}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(wrong * 100.0)) + " % wrong");
    std::mt19937 random(draw);
    std::normal_distribution<double> noise(0.0, 0.3 * pixel);
    std::bernoulli_distribution is_far(2.0 / 3.0);
    std::uniform_real_distribution<double> far(20.0 * pixel, 200.0 * pixel);
    std::uniform_real_distribution<double> little(3.0 * pixel, 8.0 * pixel);
    std::uniform_real_distribution<double> turn(0.0, 2.0 * 3.14159265358979323846);
    slac_decode_result decode = s.decode(0.0, 7);
    // Exactly the share of the patches on the box is wrong.
    std::vector<std::array<int, 2>> patches;
    for (int py = 1; py < decode.height; py += patch)
      for (int px = 1; px < decode.width; px += patch)
        if (decode.image[static_cast<std::size_t>(((py + window) * decode.width + px + window) * 3 + 2)] == 0.0f)
          patches.push_back({px, py});
    std::shuffle(patches.begin(), patches.end(), random);
    std::set<std::array<int, 2>> wrong_patches(
        patches.begin(), patches.begin() + static_cast<std::ptrdiff_t>(std::lround(wrong * patches.size())));
    for (int py = 1; py < decode.height; py += patch) {
      for (int px = 1; px < decode.width; px += patch) {
        double ox = noise(random);
        double oy = noise(random);
        if (wrong_patches.count({px, py}) != 0) {
          const double by = is_far(random) ? far(random) : little(random);
          const double a = turn(random);
          ox = by * std::cos(a);
          oy = by * std::sin(a);
        }
        for (int y = py; y < std::min(py + patch, decode.height); ++y)
          for (int x = px; x < std::min(px + patch, decode.width); ++x) {
            const std::size_t at = static_cast<std::size_t>((y * decode.width + x) * 3);
            decode.image[at] += static_cast<float>(ox);
            decode.image[at + 1] += static_cast<float>(oy);
          }
      }
    }
    slac_preset_data entry = entry_with(decode);
    calibration_3d_interface projector;
    const double error = engine.calibrate_projector(s.camera, projector, &s.box, &entry, 0, {});
    ASSERT_GE(error, 0.0) << engine.get_projector_failure();
    const double gathered = static_cast<double>(projector.points_3d.size());
    ASSERT_GT(gathered, 100.0);
    // The windows overlap: one across a wrong patch's edge lies on no one
    // surface and is left out, so at most the patches' share of the pairs
    // is wrong, and some are.
    const double wrong_share = pairs_off(projector, s, 2.0 * pixel) / gathered;
    EXPECT_LE(wrong_share, 1.2 * wrong + 0.01) << "the pairs' share that is wrong";
    EXPECT_EQ(wrong_share > 0.0, wrong > 0.0) << "the pairs' share that is wrong: " << wrong_share;
    EXPECT_LT(distance(projector.get_position(false), s.projector_model.position), 0.01) << "metres";
    EXPECT_LT(oxel::test::slac_synthetic::degrees_off(projector, s.projector_model), 0.2);
    EXPECT_LT(error * 1024.0, 1.0) << "of 1024 pixels";
    EXPECT_LT(worst_miss(projector, s) * 1024.0, 1.0) << "of 1024 pixels";
  }
}

// The grid's spots found to 0.2 of a projector pixel, one in ten matched to
// a cell one to three cells off (a spot taken for a neighbour's): the best
// 20 spots' solve tells which spots agree, and the solve is taken again from
// all of them, which averages their noise. Every right spot is used and no
// wrong one, and the projector lights the box closer to where the true one
// does than the 20 spots' solve alone (the same search, from the run's seed),
// and its pose certain enough to be accepted.
TEST_F(projector_solve, the_grid_solve_takes_every_spot_that_agrees) {
  slac_preset state = state_of(1, 0, 0.0);
  state.calib_points_mode = 3;
  engine.set_presets({state}, 0);
  std::vector<oxel::calibration::grid_correspondence> spots = s.grid();
  std::mt19937 random(test_seed);
  std::normal_distribution<double> noise(0.0, 0.2 / 1024.0);
  for (std::size_t i = 0; i < spots.size(); ++i) {
    if (i % 10 == 3) {
      const double cells = static_cast<double>(1 + i % 3) / 16.0;
      spots[i].projector_x += spots[i].projector_x + cells < 1.0 ? cells : -cells;
    } else {
      spots[i].projector_x += noise(random);
      spots[i].projector_y += noise(random);
    }
  }
  slac_preset_data entry = entry_with(s.decode(0.0, 7));
  entry.stored_correspondences = {spots};
  calibration_3d_interface projector;
  ASSERT_GE(engine.calibrate_projector(s.camera, projector, &s.box, &entry, 0, {}), 0.0)
      << engine.get_projector_failure();
  ASSERT_EQ(projector.points_3d.size(), spots.size()) << "every spot's ray meets the box";
  const double pixel = 1.0 / 1024.0;
  int right = 0;
  for (std::size_t i = 0; i < projector.points_3d.size(); ++i) {
    const vector3 truth = s.projector_model.project(projector.points_3d[i]);
    const bool wrong = std::max(std::abs(projector.pixels[i][0] - truth[0]),
                                std::abs(projector.pixels[i][1] - truth[1])) > 2.0 * pixel;
    right += wrong ? 0 : 1;
    EXPECT_EQ(projector.is_active[i], !wrong) << "spot " << i << (wrong ? " is wrong" : " agrees");
  }
  EXPECT_GT(right, 50) << "of " << spots.size();

  calibration_3d_interface subset_only = projector;
  subset_only.is_active.assign(subset_only.points_3d.size(), true);
  {
    oxel::calibration::random_draws draws(oxel::calibration::random_draws::default_seed);
    const oxel::calibration::run_draws run(draws);
    oxel::calibration::refine_calibration_by_subsets(subset_only, 20, 100);
  }
  ASSERT_TRUE(subset_only.has_computed_calibration());
  const double miss = worst_miss(projector, s) / pixel;
  const double subset_miss = worst_miss(subset_only, s) / pixel;
  EXPECT_LT(miss, 0.5 * subset_miss) << "of 1024 pixels, the 20 spots' solve " << subset_miss;
  EXPECT_LT(distance(projector.get_position(false), s.projector_model.position),
            distance(subset_only.get_position(false), s.projector_model.position))
      << "metres from the true projector's centre";
}
