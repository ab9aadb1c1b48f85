// What a projector solve that found too few pairs tells the show technician
// to change: every setting it names is one the sliders offer and resolves
// the camera by the rule the advice states; where none does, it says so and
// names the camera change; where the decode cannot tell how finely the
// camera sees, the devices' poses in the scene tell it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "oxel/calibration_tools/calibration_report_content.h"
#include "oxel/calibration_tools/calibration_report_widget.h"
#include "oxel/calibration_tools/multi_view_runner.h"
#include "oxel/calibration_tools/slac_solve_advice.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/skin_style.h"
#include "oxel/gl/ui/oglui/skin_texture.h"
#include "oxel/gl/ui/oglui/view_control_widget.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_level.h"
#include "tests/oxel/calibration_tools/slac_synthetic_scene.h"
#include "tests/oxel/calibration_tools/slac_test_scene.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using oxel::calibration::explain_few_pairs;
using oxel::calibration::few_pairs_figures;

// A decode of `kept` of a 320 x 240 camera's pixels, one camera pixel
// spanning `across` x `down` projector pixels of a `width` x `height`
// picture, measured by the decode or (`from_decode` false) through the
// projector's pose in the scene.
few_pairs_figures figures_of(std::int32_t mode, std::int32_t code, std::int32_t total, double across, double down,
                             int width = 1920, int height = 1080, bool from_decode = true) {
  few_pairs_figures f;
  f.kept_pixels = 40;
  f.camera_pixels = 320 * 240;
  oxel::calibration::code_footprint& footprint = from_decode ? f.footprint : f.calibrated_footprint;
  footprint.measured = across > 0.0;
  footprint.span = {across / width, down / height};
  f.footprint_from_scene = !from_decode;
  f.projector_size = {width, height};
  f.pattern_mode = mode;
  f.code_resolution = code;
  f.total_resolution = total;
  return f;
}

// The same, `unchanged` of its pictures kept though they showed no change
// from the frame before, taken 250 ms after their frames.
few_pairs_figures with_unchanged(few_pairs_figures f, int unchanged) {
  f.unchanged_pictures = unchanged;
  f.camera_delay_ms = 250;
  return f;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The advice's rows: the coarse camera (a pixel of 3.2 x 3.2 of a 1024 x
// 768 picture) in each mode, cameras too coarse for the sliders' least
// settings, and runs where nothing, or only the scene, tells how finely the
// camera sees.
TEST(slac_advice, each_refusal_names_settings_that_exist_and_suit_the_camera_or_says_none_does) {
  struct advice_row {
    const char* what;
    few_pairs_figures figures;
    std::vector<std::string> said;  // whole lines, in this order, after the first
    std::vector<std::string> unsaid;
  };
  const advice_row rows[] = {
      {"the coarse camera in the inverted Gray code: the Sliding Pattern's settings that suit it",
       figures_of(2, 1024, 512, 3.2, 3.2, 1024, 768),
       {"Where it decoded, one camera pixel spans 3.2 x 3.2 projector pixels; this code needs at most 3.0 x 3.0 (it "
        "tells single projector pixels apart): the camera is too coarse for it.",
        "Use the Sliding Pattern at Code Resolution 64 and Total Resolution 512, whose finest stripes are wider, or a "
        "camera closer to the surface or with a longer lens."},
       {}},
      {"the coarse camera in the sliding pattern at Total Resolution 2048",
       figures_of(1, 64, 2048, 3.2, 3.2, 1024, 768),
       {"Where it decoded, one camera pixel spans 3.2 x 3.2 projector pixels; this code needs at most 8.0 x 6.0 (half "
        "its finest stripe, Code Resolution 64) and 2.0 x 1.5 for its sliding lines (Total Resolution 2048): the "
        "camera is too coarse for it.",
        "Use a lower Total Resolution (512) or a camera closer to the surface or with a longer lens."},
       {"Code Resolution 32"}},
      {"a camera too coarse for the sliding pattern at the sliders' least", figures_of(1, 32, 256, 40.0, 40.0),
       {"Where it decoded, one camera pixel spans 40.0 x 40.0 projector pixels; this code needs at most 30.0 x 16.9 "
        "(half its finest stripe, Code Resolution 32) and 30.0 x 16.9 for its sliding lines (Total Resolution 256): "
        "the camera is too coarse for it.",
        "No Code Resolution or Total Resolution of the Sliding Pattern suits this camera: even 32 and 256, the least, "
        "need it to see 2.4 times as finely.",
        "Use a camera closer to the surface or with a longer lens (one that sees it 2.4 times as finely)."},
       {"a coarser code", "a lower Total Resolution"}},
      {"a camera too coarse for the sliding pattern's least code at a fine one", figures_of(1, 256, 256, 20.0, 20.0),
       {"No Code Resolution or Total Resolution of the Sliding Pattern suits this camera: even 32 and 256, the least, "
        "need it to see 1.2 times as finely.",
        "Use a camera closer to the surface or with a longer lens (one that sees it 1.2 times as finely)."},
       {"Code Resolution 32)", "Total Resolution (", "Gaussian"}},
      {"a camera too coarse for the inverted Gray code and for every setting of the sliding pattern",
       figures_of(2, 2048, 512, 40.0, 40.0),
       {"No Code Resolution or Total Resolution of the Sliding Pattern suits this camera: even 32 and 256, the least, "
        "need it to see 2.4 times as finely.",
        "Use a camera closer to the surface or with a longer lens (one that sees it 2.4 times as finely)."},
       {"Use the Sliding Pattern"}},
      {"nothing tells the footprint, the sliding pattern above its least: first the light, then one step coarser",
       figures_of(1, 64, 512, 0.0, 0.0),
       {"Too few of its pixels decoded side by side to tell how finely the camera sees the code: check that the camera "
        "sees the projector's light on the object, and its focus and exposure (Frame Exposure).",
        "If those are right, use a lower Total Resolution (256): a blurred or dimly lit camera loses a code finer than "
        "it sees clearly."},
       {"spans"}},
      {"nothing tells the footprint, the sliding pattern at its least", figures_of(1, 32, 256, 0.0, 0.0),
       {"If those are right, use the Gaussian Grid: a blurred or dimly lit camera loses a code finer than it sees "
        "clearly."},
       {"Total Resolution (", "Code Resolution ("}},
      {"nothing tells the footprint, the inverted Gray code", figures_of(2, 1024, 512, 0.0, 0.0),
       {"If those are right, use the Sliding Pattern, whose finest stripes are wider: a blurred or dimly lit camera "
        "loses a code finer than it sees clearly."},
       {}},
      {"the scene's poses say the camera resolves the code the decode lost: focus and light, then one step coarser",
       figures_of(1, 64, 512, 3.2, 3.2, 1024, 768, false),
       {"Too few of its pixels decoded side by side to tell how finely the camera sees the code; where the "
        "projector's pose and lens in the scene put its picture, one camera pixel spans 3.2 x 3.2 projector pixels; "
        "this code needs at most 8.0 x 6.0 (half its finest stripe, Code Resolution 64) and 8.0 x 6.0 for its "
        "sliding lines (Total Resolution 512): the camera resolves it.",
        "So check that the camera sees the projector's light on the object, and its focus and exposure (Frame "
        "Exposure).",
        "If those are right, use a lower Total Resolution (256): a blurred or dimly lit camera loses a code finer than "
        "it sees clearly."},
       {"Use "}},
      {"a camera that resolves the code, some of whose pictures showed the frame before: their delay first",
       with_unchanged(figures_of(1, 64, 512, 3.2, 3.2, 1024, 768, false), 14),
       {"sliding lines (Total Resolution 512): the camera resolves it.",
        "14 of its pictures showed no change from the frame before: if the camera delivers its pictures late, set a "
        "longer delay from projector to camera (delay/latency (ms), now 250).",
        "So check that the camera sees the projector's light on the object, and its focus and exposure (Frame "
        "Exposure)."},
       {}},
      {"nothing tells the footprint, some pictures showed the frame before",
       with_unchanged(figures_of(2, 1024, 512, 0.0, 0.0), 3),
       {"3 of its pictures showed no change from the frame before: if the camera delivers its pictures late, set a "
        "longer delay from projector to camera (delay/latency (ms), now 250).",
        "Too few of its pixels decoded side by side to tell how finely the camera sees the code: check that the camera "
        "sees the projector's light on the object, and its focus and exposure (Frame Exposure)."},
       {}},
      {"a camera too coarse for the code: its unchanged pictures are the code it cannot see, not a delay",
       with_unchanged(figures_of(1, 64, 2048, 3.2, 3.2, 1024, 768), 20),
       {"Use a lower Total Resolution (512) or a camera closer to the surface or with a longer lens."},
       {"delay"}},
  };
  for (const advice_row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::vector<std::string> lines = explain_few_pairs(row.figures);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "The decode kept 40 of 76800 camera pixels (0.05 %).");
    const std::string text = joined(lines);
    std::size_t after = 0;
    for (const std::string& line : row.said) {
      const std::size_t at = text.find(line + "\n", after);
      EXPECT_NE(at, std::string::npos) << line << "\nin:\n" << text;
      if (at != std::string::npos) after = at + line.size();
    }
    for (const std::string& part : row.unsaid)
      EXPECT_EQ(text.find(part), std::string::npos) << part << "\nin:\n" << text;
  }
}

// Over cameras from fine to far too coarse, each pattern mode and settings
// from the least to the finest: a setting the advice's "Use" line names is a
// power of two on its slider and resolves the camera by the rule its
// figures line states (stripes of two camera pixels, lines of four Total
// Resolution pixels a camera pixel at most); where it names none for a
// camera too coarse, it says that none suits and names the camera change.
TEST(slac_advice, a_named_setting_is_on_its_slider_and_meets_the_stated_rule) {
  const std::regex named("(Code|Total) Resolution ([0-9]+)");
  int named_settings = 0, none_suits = 0;
  for (const std::int32_t mode : {0, 1, 2})
    for (const std::int32_t code : {32, 256, 2048})
      for (const std::int32_t total : {256, 2048})
        for (const double across : {0.5, 2.0, 3.2, 7.0, 15.0, 29.0, 31.0, 60.0})
          for (const double down : {across, 3.0 * across}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ", " + std::to_string(code) + " / " + std::to_string(total) +
                         ", a camera pixel of " + std::to_string(across) + " x " + std::to_string(down));
            const std::vector<std::string> lines = explain_few_pairs(figures_of(mode, code, total, across, down));
            const auto use = std::find_if(lines.begin(), lines.end(),
                                          [](const std::string& l) { return l.rfind("Use ", 0) == 0; });
            if (use == lines.end()) continue;
            if (mode == 0) {
              EXPECT_EQ(joined(lines).find("Total Resolution"), std::string::npos) << "the grid has no sliding lines";
              EXPECT_EQ(joined(lines).find("Sliding Pattern"), std::string::npos) << joined(lines);
            }
            for (std::sregex_iterator it(use->begin(), use->end(), named), end; it != end; ++it) {
              ++named_settings;
              const bool is_code = (*it)[1] == "Code";
              const int n = std::stoi((*it)[2]);
              EXPECT_TRUE(n >= (is_code ? 32 : 256) && n <= 2048 && (n & (n - 1)) == 0) << *use;
              if (is_code) {
                EXPECT_GE(1920.0 / n / 2.0, across) << *use;
                EXPECT_GE(1080.0 / n / 2.0, down) << *use;
              } else {
                EXPECT_LE(across, 4.0 * 1920.0 / n) << *use;
                EXPECT_LE(down, 4.0 * 1080.0 / n) << *use;
              }
            }
            // Too coarse for the least stripes: no setting, the camera's change and by how much.
            if (down > 1080.0 / 32 / 2) {
              ++none_suits;
              EXPECT_EQ(std::regex_search(*use, named), false) << *use;
              EXPECT_NE(use->find("times as finely)"), std::string::npos) << *use;
              EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                      [](const std::string& l) { return l.rfind("No ", 0) == 0; }))
                  << joined(lines);
            }
          }
  // The sweep reached both kinds of advice.
  EXPECT_GT(named_settings, 20);
  EXPECT_GT(none_suits, 10);
}

// The grid's refusal counts the spots its decode found, and judges the
// camera by its stripes alone: it has no sliding lines.
TEST(slac_advice, the_grids_refusal_counts_its_spots_and_names_only_its_own_settings) {
  struct grid_row {
    const char* what;
    few_pairs_figures figures;
    std::string said;
  };
  const grid_row rows[] = {
      {"a camera that resolves the stripes, as the scene's poses put them",
       figures_of(0, 32, 512, 3.2, 3.2, 1024, 768, false),
       "this code needs at most 16.0 x 12.0 (half its finest stripe, Code Resolution 32): the camera resolves it.\nSo "
       "check that the camera sees the projector's light on the object"},
      {"a camera too coarse for Code Resolution 64", figures_of(0, 64, 512, 10.0, 10.0, 1024, 768),
       "Use a coarser code (Code Resolution 32) or a camera closer to the surface or with a longer lens."},
      {"a camera too coarse for the grid's least code", figures_of(0, 32, 512, 40.0, 40.0, 1024, 768),
       "No Code Resolution of the Gaussian Grid suits this camera: even 32, the least, needs it to see 3.4 times as "
       "finely.\nUse a camera closer to the surface or with a longer lens (one that sees it 3.4 times as finely)."},
  };
  for (const grid_row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::vector<std::string> lines = explain_few_pairs(row.figures);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "The decode found 40 of the grid's spots clearly.");
    const std::string text = joined(lines);
    EXPECT_NE(text.find(row.said), std::string::npos) << text;
    EXPECT_EQ(text.find("Total Resolution"), std::string::npos) << text;
    EXPECT_EQ(text.find("Sliding"), std::string::npos) << text;
  }
}

namespace synthetic = oxel::test::slac_synthetic;
using oxel::test::slac_test_scene;
using vector3 = oxel::calibration::calibration_3d_interface::vector3;

// A calibration solved from exact pairs of the pinhole on these points.
oxel::calibration::calibration_3d_interface solved_as(const synthetic::pinhole& device,
                                                      const std::vector<vector3>& points) {
  std::vector<vector3> pixels;
  for (const vector3& p : points) pixels.push_back(device.project(p));
  oxel::calibration::calibration_3d_interface c;
  c.set_correspondences(points, pixels, std::vector<bool>(points.size(), true), true, true, false);
  return c;
}

// A camera solved on the box that sees projector "P1" (a 1920 x 1080
// picture) in a sliding-pattern state whose decode kept nothing: its solve
// fails with advice.
struct failing_solve {
  static constexpr std::int32_t camera_id = 10, camera_key = 110, projector_id = 20, projector_key = 120,
                                box_id = 50;
  synthetic::scene s;
  slac_test_scene scene;
  oxel::calibration::structured_light_auto_calibration engine;

  // `spots`: the grid's state, its decode holding that many of the spots.
  explicit failing_solve(std::size_t spots = 0) {
    engine.set_scene_link(&scene);
    scene.primitives = {slac_test_scene::camera(camera_id, "C1", 3),
                        slac_test_scene::projector(projector_id, "P1", 1920, 1080)};
    scene.objects[box_id] = &s.box;
    slac_test_scene::test_view camera_view;
    camera_view.calibration = s.camera;
    camera_view.reference_id = box_id;
    scene.key_views[{camera_id, camera_key}] = {camera_view};
    scene.key_views[{projector_id, projector_key}] = {slac_test_scene::test_view()};
    oxel::calibration::slac_preset state;
    state.apply_calib_mode = 1;
    state.pattern_mode = 1;
    state.calib_points_mode = 3;
    state.code_resolution = 256;
    state.resolution = 2048;
    state.max_error = 5.0;
    state.sl_window = 2;
    oxel::calibration::slac_preset_data entry;
    entry.name = "C1";
    entry.input_id = camera_id;
    entry.input_preset_id = camera_key;
    entry.output_id_list = {oxel::calibration::slac_output("", projector_id, projector_key, {1920, 1080}, true)};
    oxel::calibration::slac_decode_result decode = s.decode(0.0, 7);
    for (std::size_t i = 2; i < decode.image.size(); i += 3) decode.image[i] = 1.0f;
    entry.set_decode_result(0, decode);
    if (spots > 0) {
      state.pattern_mode = 0;
      state.code_resolution = 32;
      std::vector<oxel::calibration::grid_correspondence> grid = s.grid();
      grid.resize(std::min(grid.size(), spots));
      entry.stored_correspondences = {grid};
    }
    state.slac_data_iter = {entry};
    engine.set_presets({state}, 0);
  }
  ~failing_solve() { engine.set_scene_link(nullptr); }
  oxel::calibration::calibration_3d_interface& projector_calibration() {
    return scene.key_views[{projector_id, projector_key}].at(0).calibration;
  }
};

// Through the engine, a decode that kept nothing (its camera solved on the
// box, the projector's 1920 x 1080 picture): how finely the camera sees the
// projector comes from the projector's present calibration where it puts
// the object in its picture, else from the pose and lens the scene gives it,
// also where the projector has a calibration that looks elsewhere.
TEST(slac_advice_engine, without_a_measurable_decode_the_projectors_calibration_or_its_scene_pose_tells_the_footprint) {
  const synthetic::pinhole elsewhere(vector3{-3.0, 1.0, 1.0}, vector3{-6.0, 1.0, 1.0}, 1.0, 1.0);
  std::vector<vector3> far_points;
  for (double x : {-5.5, -6.0, -6.5})
    for (double y : {0.5, 1.0, 1.5})
      for (double z : {0.6, 1.4}) far_points.push_back(vector3{x, y, z});
  struct footprint_row {
    const char* what;
    bool calibrated_elsewhere;  // else uncalibrated
    bool scene_pose;
    std::string said;
  };
  const std::string too_few = "Too few of its pixels decoded side by side to tell how finely the camera sees the code";
  const footprint_row rows[] = {
      {"a projector none has solved, posed in the scene", false, true,
       too_few + "; where the projector's pose and lens in the scene put its picture, one camera pixel spans 14"},
      {"a projector whose calibration looks away from the object, posed in the scene", true, true,
       too_few + "; where the projector's pose and lens in the scene put its picture, one camera pixel spans 14"},
      {"a projector whose calibration looks away, not posed in the scene", true, false,
       too_few + ": check that the camera sees the projector's light"},
  };
  for (const footprint_row& row : rows) {
    SCOPED_TRACE(row.what);
    failing_solve run;
    if (row.calibrated_elsewhere) run.projector_calibration() = solved_as(elsewhere, far_points);
    if (row.scene_pose)
      run.scene.scene_projections[failing_solve::projector_id] = synthetic::projection_of(run.s.projector_model);
    oxel::calibration::structured_light_auto_calibration& engine = run.engine;
    oxel::test::log_capture log;
    engine.calibrate_all_projectors();
    const std::vector<std::string> warnings = log.texts(oxel::WARNING);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("The decode kept 0 of 19200 camera pixels (0.00 %). " + row.said), std::string::npos)
        << warnings[0];
    // The scene's pose of a coarse camera leads to settings, never to "the camera resolves it".
    if (row.scene_pose) {
      EXPECT_NE(warnings[0].find("the camera is too coarse for it. Use a coarser code (Code Resolution 64), a lower "
                                 "Total Resolution (512) or a camera closer"),
                std::string::npos)
          << warnings[0];
    }
  }
}

// Through the engine, the grid's spots too few to solve from: the refusal
// counts them and, from the projector's pose in the scene, judges the
// camera by the grid's stripes.
TEST(slac_advice_engine, too_few_of_the_grids_spots_are_refused_with_what_to_change) {
  failing_solve run(3);
  run.scene.scene_projections[failing_solve::projector_id] = synthetic::projection_of(run.s.projector_model);
  oxel::test::log_capture log;
  run.engine.calibrate_all_projectors();
  const std::vector<std::string> warnings = log.texts(oxel::WARNING);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("too few correspondences: 3 seen by camera \"C1\", 4 needed"), std::string::npos)
      << warnings[0];
  EXPECT_NE(warnings[0].find("The decode found 3 of the grid's spots clearly. Too few of its pixels decoded side by "
                             "side to tell how finely the camera sees the code; where the projector's pose and lens "
                             "in the scene put its picture, one camera pixel spans 14"),
            std::string::npos)
      << warnings[0];
  EXPECT_NE(warnings[0].find("(half its finest stripe, Code Resolution 32)"), std::string::npos) << warnings[0];
  const std::vector<oxel::calibration::projector_solve_outcome> outcomes = run.engine.get_run_outcomes();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_FALSE(outcomes[0].solved);
  EXPECT_FALSE(outcomes[0].advice.empty()) << "a refusal says what to change";
}

// The "SLAC" window on a 1280 x 720 screen after a run whose projector was
// refused with its advice: the window, each of its labels that shows (the
// reason and advice, the "0 of 1 projectors solved" summary) and the 3D view
// lie on the screen, and each label's text within the label.
class slac_report_window : public oxel::oglui::test::oglui_fixture {};

void expect_on_screen(const oxel::oglui::item& it, const std::string& path, int& labels, bool& viewer) {
  if (!it.is_visible()) return;
  const oxel::oglui::vector2i at = it.get_absolute_position();
  const std::string where = path + " at " + std::to_string(at.x()) + ", " + std::to_string(at.y()) + " sized " +
                            std::to_string(it.get_width()) + " x " + std::to_string(it.get_height());
  const auto* text = dynamic_cast<const oxel::oglui::label*>(&it);
  if (text != nullptr || dynamic_cast<const oxel::oglui::view_control_widget*>(&it) != nullptr) {
    EXPECT_TRUE(at.x() >= 0 && at.y() >= 0 && at.x() + it.get_width() <= 1280 && at.y() + it.get_height() <= 720)
        << where;
  }
  if (text != nullptr) {
    ++labels;
    EXPECT_LE(text->get_cut_text_width(), 0) << where;
    // Each of its lines within the label's width.
    for (const oxel::oglui::label_info_item& line : text->get_text_lines())
      EXPECT_LE(line.line_width, text->get_width()) << where << ": " << line.label_string_;
  }
  if (dynamic_cast<const oxel::oglui::view_control_widget*>(&it) != nullptr) viewer = true;
  if (const auto* c = dynamic_cast<const oxel::oglui::container*>(&it))
    for (const oxel::oglui::item* child : c->get_items())
      expect_on_screen(*child, path + " / " + child->get_label().substr(0, 40), labels, viewer);
}

TEST_F(slac_report_window, a_refusal_with_its_advice_shows_whole_on_a_1280_x_720_screen) {
  oxel::oglui::test::ui().set_surface_size(1280, 720);
  // The program's skin: 16-pixel warning and error icons.
  for (const int style : {16, 18})
    oxel::oglui::test::ui().get_skin().set_texture(
        oxel::oglui::make_picture_skin_texture(oxel::picture<4>(16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 255))),
        static_cast<oxel::oglui::skin_style>(style), oxel::oglui::skin_state_free, 0);
  failing_solve run;
  run.scene.scene_projections[failing_solve::projector_id] = synthetic::projection_of(run.s.projector_model);
  auto* box = new oxel::oglui::widget("SLAC Options", 7000, true, true, true);
  oxel::oglui::test::ui().add_container(box);
  run.engine.build_settings_panel(box, 150);
  run.engine.calibrate_all_projectors();
  auto* window =
      dynamic_cast<oxel::oglui::widget*>(oxel::oglui::test::ui().get_item(7000 + 80, oxel::oglui::type_widget));
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->is_visible()) << "the run's end shows the \"SLAC\" window";
  window->update_layout();
  const oxel::oglui::vector2i at = window->get_absolute_position();
  EXPECT_TRUE(at.x() >= 0 && at.y() >= 0 && at.x() + window->get_width() <= 1280 &&
              at.y() + window->get_height() <= 720)
      << "the window at " << at.x() << ", " << at.y() << " sized " << window->get_width() << " x "
      << window->get_height();
  int labels = 0;
  bool viewer = false;
  expect_on_screen(*window, "SLAC", labels, viewer);
  EXPECT_TRUE(viewer) << "the 3D view shows";
  // The refusal and the summary are among the labels shown.
  const auto* report = run.engine.get_multi_view_runner().get_report_widget();
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->get_message_label()->get_label(), "0 of 1 projectors solved");
  EXPECT_TRUE(report->get_message_label()->is_visible());
  ASSERT_EQ(report->get_side_container()->get_item_count(), 1);
  const auto* row = dynamic_cast<const oxel::oglui::widget*>(report->get_side_container()->get_item_at_index(0));
  ASSERT_NE(row, nullptr);
  const auto* refusal = dynamic_cast<const oxel::oglui::label*>(row->get_items().back());
  ASSERT_NE(refusal, nullptr);
  EXPECT_NE(refusal->get_label().find("Use a coarser code"), std::string::npos) << refusal->get_label();
  EXPECT_GT(refusal->get_text_lines().size(), 4u) << "the reason and its advice wrap";
  EXPECT_GT(labels, 5);
}

}  // namespace
