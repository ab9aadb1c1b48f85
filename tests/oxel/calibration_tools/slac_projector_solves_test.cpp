// The projector solves of a state on a scene of state keys and views: a
// camera entry's decode solves the projector views its outputs name, with
// one log line per projector, the views refreshed and the priors taken from
// their reference; skipped outputs and the projector-entry mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/log_level.h"
#include "oxel/picture/picture.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "tests/oxel/calibration_tools/slac_synthetic_scene.h"
#include "tests/oxel/calibration_tools/slac_test_scene.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace {

using oxel::calibration::calibration_3d_interface;
using oxel::calibration::slac_output;
using oxel::calibration::slac_preset;
using oxel::calibration::slac_preset_data;
using oxel::calibration::structured_light_auto_calibration;
using oxel::test::slac_test_scene;
namespace synthetic = oxel::test::slac_synthetic;
using vector3 = calibration_3d_interface::vector3;
using slac_reference_object_point = oxel::calibration::slac_reference_object::rigid_point;

constexpr unsigned solves_seed = 20261230;
constexpr std::int32_t camera_id = 10;
constexpr std::int32_t camera_key = 110;
constexpr std::int32_t projector_id = 20;
constexpr std::int32_t projector_key = 120;
constexpr std::int32_t box_id = 50;
constexpr std::int32_t other_object_id = 60;
const std::string solved_line = "Projector \"P1\"  successfully auto-calibrated. Projection Error : ";
const std::string failed_line = "Projector \"P1\"  was unable to auto-calibrate.";

// One camera seeing projector "P1" on the box, the camera's view solved;
// a "Compute Calibration" state on the grid pattern whose one camera entry
// holds the decode and the spots of the projector's output.
class projector_solves : public ::testing::Test {
 protected:
  void SetUp() override {
    std::srand(solves_seed);
    engine_.set_scene_link(&scene_);
    scene_.primitives = {slac_test_scene::camera(camera_id, "C1", 3), slac_test_scene::projector(projector_id, "P1")};
    scene_.objects[box_id] = &s_.box;
    slac_test_scene::test_view camera_view;
    camera_view.calibration = s_.camera;
    camera_view.reference_id = box_id;
    scene_.key_views[{camera_id, camera_key}] = {camera_view};
    scene_.key_views[{projector_id, projector_key}] = {slac_test_scene::test_view()};

    state_.apply_calib_mode = 1;
    state_.pattern_mode = 0;
    state_.calib_points_mode = 1;
    state_.max_error = 5.0;
    state_.sl_window = 2;
    slac_preset_data entry;
    entry.name = "C1";  // a view is named after its camera
    entry.input_id = camera_id;
    entry.input_preset_id = camera_key;
    entry.output_id_list = {slac_output("", projector_id, projector_key, {64, 48}, true)};
    entry.set_decode_result(0, s_.decode(0.0002, 7));
    entry.stored_correspondences = {s_.grid()};
    state_.slac_data_iter = {entry};
  }
  void TearDown() override {
    engine_.set_scene_link(nullptr);
    if (HasFailure()) std::printf("rand() seed: %u\n", solves_seed);
  }
  slac_test_scene::test_view& projector_view(int index = 0) {
    return scene_.key_views[{projector_id, projector_key}].at(static_cast<std::size_t>(index));
  }
  slac_test_scene::test_view& camera_view() { return scene_.key_views[{camera_id, camera_key}].at(0); }
  bool placed(const calibration_3d_interface& c) const {
    return c.has_computed_calibration() &&
           oxel::math::length(c.get_position(false) - s_.projector_model.position) < 0.02 * synthetic::scene_size;
  }

  synthetic::scene s_;
  slac_test_scene scene_;
  structured_light_auto_calibration engine_;
  slac_preset state_;
};

}  // namespace

TEST_F(projector_solves, every_camera_entry_solves_its_projector_view_and_logs_the_error) {
  // The priors take the pose of the projector view's reference.
  calibration_3d_interface& projector = projector_view().calibration;
  projector.priors_position_reference_id = 77;
  slac_test_scene::pose reference;
  reference.position = vector3{1.0, 2.0, 3.0};
  reference.rotation = oxel::math::matrix<3, 3, double>(0.0, 1.0, 0.0, -1.0, 0.0, 0.0, 0.0, 0.0, 1.0);
  scene_.poses[77] = reference;
  engine_.set_presets({state_}, 0);
  oxel::test::log_capture log;
  engine_.calibrate_all_projectors();

  const slac_test_scene::test_view& view = projector_view();
  EXPECT_TRUE(placed(view.calibration)) << "the projector stands where it is";
  EXPECT_EQ(view.reference_id, box_id) << "the view takes the camera's reference object";
  EXPECT_EQ(view.visible, (std::vector<std::int32_t>{box_id}));
  EXPECT_EQ(view.calibration.priors_position, reference.position);
  EXPECT_EQ(view.calibration.priors_orientation, reference.rotation);
  EXPECT_EQ(scene_.current_keys[camera_id], camera_key) << "the camera's key became current";
  EXPECT_EQ(view.refreshes, 1);
  EXPECT_EQ(camera_view().refreshes, 1);
  // One INFO line with the error x 1024.
  const std::vector<std::string> lines = log.texts(oxel::INFO);
  int solved = 0;
  for (const std::string& line : lines) {
    if (line.rfind(solved_line, 0) != 0) continue;
    ++solved;
    EXPECT_LT(std::stod(line.substr(solved_line.size())), 2.0) << line;
  }
  EXPECT_EQ(solved, 1);
  EXPECT_EQ(log.count(oxel::WARNING, "unable"), 0);

  // The run's solve of one output does the same for that output alone.
  projector_view().calibration = calibration_3d_interface();
  engine_.solve_output(&state_, &state_.slac_data_iter[0], 0);
  EXPECT_TRUE(placed(projector_view().calibration));
  EXPECT_EQ(log.count(oxel::INFO, solved_line), 2);
}

TEST_F(projector_solves, the_projector_view_is_found_reused_or_added_and_missing_pieces_skip_the_output) {
  const synthetic::box_object three_points = [] {
    auto points = synthetic::face_points();
    points.resize(3);
    return synthetic::box_object(vector3{-0.5, -0.5, -0.5}, vector3{0.5, 0.5, 0.5}, points);
  }();
  struct road_case {
    const char* what;
    std::vector<std::int32_t> view_references;  // the projector key's views
    std::int32_t camera_reference;
    bool camera_key_exists;
    bool few_points;
    std::size_t views_after;
    int used_view;    // the view solved or refused, -1: the output is skipped
    const char* line;  // "succ", "fail", null: no line
    const char* reason;  // the warning that names why, null: none
    const char* shown;   // the start of the report's line
  };
  const char* const solved_shown = "Projector \"P1\": ";
  const road_case cases[] = {
      {"the view of the camera's reference", {other_object_id, box_id}, box_id, true, false, 2, 1, "succ", nullptr,
       solved_shown},
      {"a single view of no reference", {-1}, box_id, true, false, 1, 0, "succ", nullptr, solved_shown},
      {"a single view of another reference", {other_object_id}, box_id, true, false, 2, 1, "succ", nullptr,
       solved_shown},
      {"a reference naming no primitive", {other_object_id}, 99, true, false, 2, -1, nullptr,
       "Projector \"P1\" was unable to auto-calibrate : camera \"C1\" has no reference object",
       "Projector \"P1\": was unable to auto-calibrate: camera \"C1\" has no reference object (set the Object "
       "Reference of its view)"},
      {"no camera key", {-1}, box_id, false, false, 1, -1, nullptr,
       "Could not auto-calibrate the projectors of camera \"C1\" : its state key has no view.",
       "Camera \"C1\": its projectors could not be auto-calibrated: its state key has no view"},
      {"three pairs", {-1}, box_id, true, true, 1, 0, "fail",
       "was unable to auto-calibrate. : too few correspondences: 3 seen by camera \"C1\", 4 needed.",
       "Projector \"P1\": was unable to auto-calibrate: too few correspondences: 3 seen by camera \"C1\", 4 "
       "needed"},
  };
  for (const road_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<slac_test_scene::test_view> views;
    for (const std::int32_t reference : c.view_references) {
      views.emplace_back();
      views.back().reference_id = reference;
    }
    scene_.key_views[{projector_id, projector_key}] = views;
    scene_.objects[box_id] = c.few_points ? &three_points : &s_.box;
    scene_.objects[other_object_id] = &s_.box;
    camera_view().reference_id = c.camera_reference;
    slac_preset state = state_;
    if (!c.camera_key_exists) state.slac_data_iter[0].input_preset_id = camera_key + 1;
    // The coded pattern's pairs are the reference object's rigid points.
    if (c.few_points) state.pattern_mode = 1;
    engine_.set_presets({state}, 0);
    oxel::test::log_capture log;
    engine_.calibrate_all_projectors();

    const std::size_t views_after = scene_.key_views[{projector_id, projector_key}].size();
    ASSERT_EQ(views_after, c.views_after);
    const bool success = c.line != nullptr && std::string(c.line) == "succ";
    const bool failure = c.line != nullptr && std::string(c.line) == "fail";
    for (std::size_t i = 0; i < c.views_after; ++i) {
      const bool used = static_cast<int>(i) == c.used_view;
      EXPECT_EQ(placed(projector_view(static_cast<int>(i)).calibration), used && success) << "view " << i;
      EXPECT_EQ(projector_view(static_cast<int>(i)).refreshes, used ? 1 : 0) << "view " << i;
    }
    EXPECT_EQ(log.count(oxel::INFO, solved_line), success ? 1 : 0);
    EXPECT_EQ(log.count(oxel::WARNING, failed_line), failure ? 1 : 0);
    if (c.reason != nullptr) { EXPECT_EQ(log.count(oxel::WARNING, c.reason), 1) << "the reason is named"; }
    // The report's one line for the output: the reason, or the solve's
    // error (as logged) and its points, the used ones active in the view.
    const std::vector<oxel::calibration::projector_solve_outcome> outcomes = engine_.get_run_outcomes();
    ASSERT_EQ(outcomes.size(), 1u);
    const std::string shown = oxel::calibration::describe_projector_solve(outcomes[0]).title;
    EXPECT_EQ(shown.rfind(c.shown, 0), 0u) << shown;
    EXPECT_EQ(outcomes[0].solved, success);
    if (success) {
      const calibration_3d_interface& solved = projector_view(c.used_view).calibration;
      EXPECT_NEAR(outcomes[0].error, solved.compute_error() * 1024.0, 1e-9);
      // The spots the solve took, as its judgement counted them: the
      // grid's solved view keeps the reference object's points instead.
      EXPECT_EQ(outcomes[0].used, engine_.get_projector_judgement().used)
          << "the view keeps " << solved.get_active_point_count() << " points";
      EXPECT_GT(outcomes[0].used, 3);
      // Every pair gathered is used or left out, once.
      EXPECT_EQ(outcomes[0].used + outcomes[0].left_out, engine_.get_projector_correspondence_count());
    }
    if (failure) {
      EXPECT_TRUE(projector_view().calibration.points_3d.empty()) << "a refused solve keeps the old calibration";
    }
  }
}

TEST_F(projector_solves, the_camera_views_blockers_that_are_objects_hide_points) {
  // A thin plate halfway between the camera and a point of the box.
  const vector3 hidden{0.5, 0.4, 0.4};
  const vector3 mid = s_.camera_model.position + (hidden - s_.camera_model.position) * 0.5;
  const synthetic::box_object plate(mid - vector3{0.02, 0.02, 0.02}, mid + vector3{0.02, 0.02, 0.02});
  struct blocker_case {
    const char* what;
    bool as_object;
    int hidden_lines;
  };
  for (const blocker_case& c : {blocker_case{"a 3D object", true, 1}, blocker_case{"another primitive", false, 0}}) {
    SCOPED_TRACE(c.what);
    scene_.objects.erase(70);
    scene_.other_references.erase(70);
    (c.as_object ? scene_.objects : scene_.other_references)[70] = &plate;
    camera_view().blockers = {70};
    projector_view() = slac_test_scene::test_view();
    // Occluders hide the camera's points of a coded pattern.
    slac_preset coded = state_;
    coded.pattern_mode = 1;
    engine_.set_presets({coded}, 0);
    oxel::test::log_capture log;
    engine_.calibrate_all_projectors();
    EXPECT_TRUE(projector_view().calibration.has_computed_calibration());
    EXPECT_EQ(log.count(oxel::INFO, "\ncam pos : "), c.hidden_lines);
  }
}

TEST_F(projector_solves, an_entry_standing_for_the_projector_needs_one_view_with_a_reference) {
  struct entry_case {
    const char* what;
    std::vector<std::int32_t> view_references;
    const char* warning;  // null: the solve runs
  };
  const entry_case cases[] = {
      {"two views", {box_id, box_id}, "Could not auto-calibrate : erroneous view control count."},
      {"no reference", {-1}, "Could not auto-calibrate : no Object Reference specified."},
      {"one view on the box", {box_id}, nullptr},
  };
  state_.input_calib_mode = 6;
  state_.lsd.light_sensor_mode = 0;
  // No camera here: the entry names the projector's own key.
  scene_.key_views.erase({camera_id, camera_key});
  for (const entry_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<slac_test_scene::test_view> views;
    for (const std::int32_t reference : c.view_references) {
      views.emplace_back();
      views.back().reference_id = reference;
    }
    scene_.key_views[{projector_id, projector_key}] = views;
    engine_.set_presets({state_}, 0);
    oxel::test::log_capture log;
    engine_.calibrate_all_projectors();
    if (c.warning != nullptr) {
      EXPECT_EQ(log.count(oxel::WARNING, c.warning), 1);
      EXPECT_EQ(log.count(oxel::INFO, "Projector \""), 0);
      EXPECT_EQ(projector_view().refreshes, 0);
    } else {
      // Light sensors off: reported solved with error 0, nothing solved.
      EXPECT_EQ(log.count(oxel::INFO, solved_line + "0"), 1);
      EXPECT_FALSE(projector_view().calibration.has_computed_calibration());
      EXPECT_EQ(projector_view().refreshes, 1);
    }
  }
}

TEST_F(projector_solves, in_retro_vis_mode_the_lit_reflectors_refine_the_camera_first) {
  // Reflectors (id 0) where the camera sees whole pixels of the box, and the
  // white frame after the code lit at those pixels only.
  std::vector<slac_reference_object_point> reflectors;
  oxel::picture<3> white(synthetic::camera_width, synthetic::camera_height);
  std::fill(white.data(), white.data() + white.byte_count(), std::uint8_t{0});
  const oxel::picture<3> black = white;
  for (int j = 20; j < synthetic::camera_height - 10; j += 12) {
    for (int i = 20; i < synthetic::camera_width - 10; i += 12) {
      vector3 hit;
      const vector3 ray = s_.camera_model.ray(static_cast<double>(i) / synthetic::camera_width,
                                              static_cast<double>(j) / synthetic::camera_height);
      if (!s_.box.intersect_ray(s_.camera_model.position, ray, hit, 0.0)) continue;
      reflectors.push_back({0, hit});
      white.data()[(static_cast<std::size_t>(j) * synthetic::camera_width + static_cast<std::size_t>(i)) * 3] = 255;
    }
  }
  ASSERT_GT(reflectors.size(), 12u);
  // A second reflector next to the first: neither can be told apart.
  const vector3 first = reflectors.front().position;
  reflectors.push_back({0, first + vector3{0.0, 0.005, 0.0}});
  const synthetic::box_object lit_box(vector3{-0.5, -0.5, -0.5}, vector3{0.5, 0.5, 0.5}, reflectors);
  scene_.objects[box_id] = &lit_box;
  // The camera starts from a rough solve: the true one moved 2 cm.
  const synthetic::pinhole moved(s_.camera_model.position + vector3{0.02, 0.0, 0.0}, vector3{0.0, 0.0, 0.0}, 1.0,
                                 4.0 / 3.0);
  std::vector<vector3> points;
  std::vector<vector3> pixels;
  for (const auto& p : synthetic::face_points()) {
    points.push_back(p.position);
    pixels.push_back(moved.project(p.position));
  }
  camera_view().calibration.set_correspondences(points, pixels, std::vector<bool>(points.size(), true), true, true,
                                                false);
  const auto camera_error = [&] {
    return oxel::math::length(camera_view().calibration.get_position(false) - s_.camera_model.position);
  };
  ASSERT_GT(camera_error(), 0.015);

  oxel::test::temp_folder folder;
  oxel::singleton<oxel::system::folder_registry>::get_instance()->set_folder(12, folder.path() + "/slac/");
  state_.input_calib_mode = 4;
  state_.slac_data_iter[0].name = "C1";
  engine_.set_presets({state_}, 0);
  const std::string prefix =
      engine_.get_frame_prefix(&state_.slac_data_iter[0], &state_.slac_data_iter[0].output_id_list, 0);
  ASSERT_FALSE(prefix.empty());
  std::filesystem::create_directories(std::filesystem::path(prefix).parent_path());
  const int after_code = engine_.get_code().get_total_frame_count();
  ASSERT_TRUE(oxel::picture<3>::save_ppm(prefix + std::to_string(after_code) + ".ppm", white));
  ASSERT_TRUE(oxel::picture<3>::save_ppm(prefix + std::to_string(after_code + 1) + ".ppm", black));
  oxel::test::log_capture log;
  engine_.calibrate_all_projectors();
  oxel::singleton<oxel::system::folder_registry>::get_instance()->unregister_folder(12);

  EXPECT_EQ(log.count(oxel::INFO, "Retro-VIS - Camera C1 successfully auto-calibrated. Projection Error : "), 1);
  EXPECT_LT(camera_error(), 0.005) << "the camera moved to where the reflectors put it";
  const calibration_3d_interface& camera = camera_view().calibration;
  int close_pair = 0;
  for (std::size_t i = 0; i < camera.points_3d.size(); ++i) {
    if (oxel::math::length(camera.points_3d[i] - first) >= 0.01) continue;
    ++close_pair;
    EXPECT_FALSE(camera.is_active[i]) << i;
  }
  EXPECT_EQ(close_pair, 2);
  EXPECT_EQ(log.count(oxel::INFO, solved_line), 1) << "then the projector is solved";
}

// A decode that kept only a few pixels (four patches of 3 x 3, too small
// for a window of the state and too few to solve from) ends the solve with
// what the decode kept, how finely the camera sees the code and what to
// change, on the log's warning line and on the report's line. The advice
// follows the figures: a camera too coarse for a fine code, or for the
// inverted Gray code, is told the coarser settings or a closer camera; one
// that resolves the code (its positions a quarter as far apart, as a camera
// four times as close sees them), focus and exposure; three lone pixels tell
// nothing of the camera, so the light, focus and exposure, unless the
// projector's present calibration tells the camera's footprint (whatever
// the scene's pose of it); a decode that kept nothing, of a projector none
// has solved, the footprint the projector's pose and lens in the scene give
// (1.5 cm and 2 cm of aim off its true pose, as a first run's projector
// stands), the figure the true calibration gives; rays past an object that
// is not where the camera looks, its calibration.
TEST_F(projector_solves, too_few_pairs_say_what_the_decode_kept_how_finely_the_camera_sees_and_what_to_change) {
  scene_.primitives[1] = slac_test_scene::projector(projector_id, "P1", 1920, 1080);
  const auto in_patches = [](int x, int y) {
    for (const auto& [px, py] : {std::pair{60, 45}, std::pair{75, 75}, std::pair{99, 54}, std::pair{111, 81}})
      if (std::abs(x - px) <= 1 && std::abs(y - py) <= 1) return true;
    return false;
  };
  const auto lone_pixels = [](int x, int y) {
    return (x == 60 && y == 45) || (x == 75 && y == 75) || (x == 99 && y == 54);
  };
  const auto every_pixel = [](int, int) { return true; };
  const auto no_pixel = [](int, int) { return false; };
  const synthetic::pinhole& truth = s_.projector_model;
  const synthetic::pinhole posed_in_scene(truth.position + vector3{0.015, -0.01, 0.0},
                                          vector3{0.05 + 0.02, 0.01, 0.0}, truth.focal, truth.aspect);
  const synthetic::pinhole posed_elsewhere(vector3{-3.0, 1.0, 1.0}, vector3{-6.0, 1.0, 1.0}, 1.0, 1.0);
  const synthetic::box_object away(vector3{5.0, 5.0, 5.0}, vector3{6.0, 6.0, 6.0});
  const std::string too_few = "Projector \"P1\"  was unable to auto-calibrate. : too few correspondences: 0 seen by "
                              "camera \"C1\", 4 needed. ";
  const std::string kept_patches = "The decode kept 36 of 19200 camera pixels (0.19 %).";
  struct advice_case {
    const char* what;
    std::int32_t pattern_mode;
    std::int32_t code_resolution;
    std::int32_t total_resolution;
    bool (*kept)(int x, int y);
    double spread;  // of the decoded positions about the picture's centre
    bool object_away;
    bool projector_placed;  // its view's calibration where it truly stands
    const synthetic::pinhole* scene_pose;  // where the scene poses it, null: nowhere
    std::vector<std::string> said;  // on the warning line, and each on a line of the report
    const char* unsaid;
  };
  const advice_case cases[] = {
      {"a camera too coarse for a fine code", 1, 256, 2048, +in_patches, 1.0, false, false, nullptr,
       {kept_patches,
        // (13.75 across, a tie that rounding may take either way)
        "Where it decoded, one camera pixel spans 13",
        " x 9.1 projector pixels; this code needs at most 3.8 x 2.1 (half its finest stripe, Code Resolution 256) and "
        "3.8 x 2.1 for its sliding lines (Total Resolution 2048): the camera is too coarse for it.",
        "Use a coarser code (Code Resolution 32), a lower Total Resolution (256) or a camera closer to the surface or "
        "with a longer lens."},
       "exposure"},
      {"a camera too coarse for the inverted Gray code", 2, 256, 2048, +in_patches, 1.0, false, false, nullptr,
       {kept_patches, "(it tells single projector pixels apart): the camera is too coarse for it.",
        "Use the Sliding Pattern at Code Resolution 32 and Total Resolution 256, whose finest stripes are wider, or a "
        "camera closer to the surface or with a longer lens."},
       "a coarser code"},
      {"a camera that resolves a coarse code", 1, 32, 256, +in_patches, 0.25, false, false, nullptr,
       {kept_patches, "(Total Resolution 256): the camera resolves it.",
        "Check the camera's focus and exposure (Frame Exposure), and that nothing but the projector changes the light "
        "on the surface while the code is shown."},
       "Use "},
      {"three lone pixels", 1, 256, 2048, +lone_pixels, 1.0, false, false, nullptr,
       {"The decode kept 3 of 19200 camera pixels (0.02 %).",
        "Too few of its pixels decoded side by side to tell how finely the camera sees the code: check that the "
        "camera sees the projector's light on the object, and its focus and exposure (Frame Exposure)."},
       "spans"},
      {"three lone pixels, the projector where it stands", 1, 256, 2048, +lone_pixels, 1.0, false, true,
       &posed_elsewhere,
       {"The decode kept 3 of 19200 camera pixels (0.02 %).",
        "Too few of its pixels decoded side by side to tell how finely the camera sees the code; where the "
        "projector's present calibration puts its picture, one camera pixel spans 14.4 x 6.5 projector pixels",
        "the camera is too coarse for it.",
        "Use a coarser code (Code Resolution 64), a lower Total Resolution (512) or a camera closer to the surface or "
        "with a longer lens."},
       "exposure"},
      {"nothing decoded, the projector only posed in the scene", 2, 256, 2048, +no_pixel, 1.0, false, false,
       &posed_in_scene,
       {"The decode kept 0 of 19200 camera pixels (0.00 %).",
        "Too few of its pixels decoded side by side to tell how finely the camera sees the code; where the "
        "projector's pose and lens in the scene put its picture, one camera pixel spans 14",
        // (14.3 from the scene's pose, 14.4 from the true one)
        " x 6.5 projector pixels; this code needs at most 3.0 x 3.0 (it tells single projector pixels apart): the "
        "camera is too coarse for it.",
        "Use the Sliding Pattern at Code Resolution 64 and Total Resolution 512, whose finest stripes are wider, or a "
        "camera closer to the surface or with a longer lens."},
       "exposure"},
      {"an object away from the camera's view", 1, 256, 2048, +every_pixel, 1.0, true, false, nullptr,
       {"The decode kept 6666 of 19200 camera pixels (34.7 %).",
        "miss the reference object: check the camera's calibration and its view's Object Reference."},
       "spans"},
  };
  for (const advice_case& c : cases) {
    SCOPED_TRACE(c.what);
    slac_preset state = state_;
    state.pattern_mode = c.pattern_mode;
    state.calib_points_mode = 3;
    state.code_resolution = c.code_resolution;
    state.resolution = c.total_resolution;
    oxel::calibration::slac_decode_result decode = s_.decode(0.0, 7);
    for (int y = 0; y < decode.height; ++y)
      for (int x = 0; x < decode.width; ++x) {
        float* pixel = &decode.image[static_cast<std::size_t>((y * decode.width + x) * 3)];
        if (!c.kept(x, y)) pixel[2] = 1.0f;
        for (int axis = 0; axis < 2; ++axis) {
          pixel[axis] = static_cast<float>(0.5 + (pixel[axis] - 0.5) * c.spread);
          // The inverted Gray code's positions count its code's cells (2048
          // across), one a projector pixel.
          if (c.pattern_mode == 2) pixel[axis] *= static_cast<float>((axis == 0 ? 1920.0 : 1080.0) / 2048.0);
        }
      }
    state.slac_data_iter[0].set_decode_result(0, decode);
    state.slac_data_iter[0].output_id_list[0].output_resolution = {1920, 1080};
    scene_.objects[box_id] = c.object_away ? &away : &s_.box;
    projector_view() = slac_test_scene::test_view();
    if (c.projector_placed) {
      std::vector<vector3> points, pixels;
      for (const auto& rp : synthetic::face_points()) {
        points.push_back(rp.position);
        pixels.push_back(s_.projector_model.project(rp.position));
      }
      projector_view().calibration.set_correspondences(points, pixels, std::vector<bool>(points.size(), true), true,
                                                       true, false);
    }
    scene_.scene_projections.clear();
    if (c.scene_pose != nullptr) scene_.scene_projections[projector_id] = synthetic::projection_of(*c.scene_pose);
    engine_.set_presets({state}, 0);
    // A run fits the inverted Gray code to the projector's picture.
    if (c.pattern_mode == 2) engine_.fit_code_to_projector(1920, 1080);
    oxel::test::log_capture log;
    engine_.calibrate_all_projectors();

    const std::vector<std::string> warnings = log.texts(oxel::WARNING);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind(too_few + c.said.front(), 0), 0u) << warnings[0];
    const std::vector<oxel::calibration::projector_solve_outcome> outcomes = engine_.get_run_outcomes();
    ASSERT_EQ(outcomes.size(), 1u);
    const std::string shown = oxel::calibration::describe_projector_solve(outcomes[0]).title;
    EXPECT_EQ(shown.rfind("Projector \"P1\": was unable to auto-calibrate: too few correspondences: 0 seen by "
                          "camera \"C1\", 4 needed\n" + c.said.front() + "\n", 0), 0u)
        << shown;
    for (const std::string& part : c.said) {
      EXPECT_NE(warnings[0].find(part), std::string::npos) << part << "\nin: " << warnings[0];
      // The sentences are the report's lines (a part ending with a full stop ends one).
      EXPECT_NE((shown + "\n").find(part.back() == '.' ? part + "\n" : part), std::string::npos)
          << part << "\nin: " << shown;
    }
    EXPECT_EQ(warnings[0].find(c.unsaid), std::string::npos) << warnings[0];
  }
}

// The pose alone (Compute Pose), where no pose places the pairs within the
// error limit: the run refuses the projector saying so, and the projector
// keeps the calibration an earlier run solved; that calibration's error is
// not reported as this run's success.
TEST_F(projector_solves, a_pose_search_that_finds_no_solve_refuses_and_keeps_the_earlier_calibration) {
  engine_.set_presets({state_}, 0);
  engine_.calibrate_all_projectors();
  const calibration_3d_interface before = projector_view().calibration;
  ASSERT_TRUE(placed(before)) << "the first run solves the projector";
  slac_preset state = state_;
  state.apply_calib_mode = 2;
  state.max_error = 1e-20;  // the synthetic pairs fit to some 1e-13 px
  engine_.set_presets({state}, 0);
  oxel::test::log_capture log;
  engine_.calibrate_all_projectors();
  const std::vector<oxel::calibration::projector_solve_outcome> outcomes = engine_.get_run_outcomes();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_FALSE(outcomes[0].solved);
  EXPECT_NE(outcomes[0].reason.find("no solve of its "), std::string::npos) << outcomes[0].reason;
  EXPECT_NE(outcomes[0].reason.find(" correspondences met the error limit of "), std::string::npos)
      << outcomes[0].reason;
  EXPECT_EQ(log.count(oxel::INFO, solved_line), 0);
  EXPECT_EQ(log.count(oxel::WARNING, failed_line), 1);
  const calibration_3d_interface& after = projector_view().calibration;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(after.affine_matrix(r, c), before.affine_matrix(r, c)) << "the projector keeps its calibration";
}
