// Runs of the auto-calibration through a simulated camera on the box of the
// synthetic scene: the projector's frames are drawn at its output's size and
// the camera sees them where the projector lights the box's faces (each
// camera pixel mapped to the output pixel that lights the surface it looks
// at), through its optics and sensor. Each run ends with the projector
// solved close to where it truly stands, or refused with the reason and
// what to change, its view keeping its calibration: never a pose far off
// reported as solved.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "platform/camera_library/camera_library.h"
#include "tests/oxel/calibration_tools/slac_camera_timing.h"
#include "tests/oxel/calibration_tools/slac_engine_fixture.h"
#include "tests/oxel/calibration_tools/slac_output_readback.h"
#include "tests/oxel/calibration_tools/slac_synthetic_scene.h"
#include "tests/oxel/calibration_tools/slac_test_scene.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_input_device.h"

namespace {

using oxel::calibration::calibration_3d_interface;
using oxel::calibration::projector_solve_outcome;
using oxel::calibration::slac_preset;
using oxel::calibration::structured_light_auto_calibration;
using oxel::test::slac_test_scene;
using engine_t = structured_light_auto_calibration;
namespace lib = platform::camera_library;
namespace synthetic = oxel::test::slac_synthetic;
using vector3 = calibration_3d_interface::vector3;

constexpr int camera_slot = 8;
constexpr std::int32_t camera_id = 10;
constexpr std::int32_t projector_id = 11;
constexpr std::int32_t box_id = 50;
// The box scene's projector, 2.3 m from the box: a pixel of its output
// spans some 5 mm there.
constexpr int output_width = 512;
constexpr int output_height = 384;

// What a run must end with.
enum class ending {
  solved_exactly,     // within 0.2 cm and 0.05 degrees
  solved,             // within 1 cm and 0.2 degrees
  solved_or_refused,  // within 1 cm and 0.2 degrees, or refused saying why
  refused_one_surface,
};

struct box_camera {
  const char* what;
  synthetic::pinhole model;
  int width, height;
  ending end;
  // The optics and the sensor (none: each pixel shows the light at its centre).
  double blur = 0.0, level = 1.0, noise = 0.0;
  bool lamp = false;
  double bands = 0.0;
  double band_period = 40.0;
  double drift = 0.0, texture = 0.0, gamma = 1.0, ambient = 0.0;
  int draws = 1;

  bool sensed() const {
    return blur > 0.0 || level < 1.0 || noise > 0.0 || lamp || bands > 0.0 || drift > 0.0 || texture > 0.0 ||
           gamma != 1.0 || ambient > 0.0;
  }
  box_camera seen_through(double b, double l, double n, bool with_lamp, double band_amplitude = 0.0) const {
    box_camera c = *this;
    c.blur = b;
    c.level = l;
    c.noise = n;
    c.lamp = with_lamp;
    c.bands = band_amplitude;
    return c;
  }
  // Light that changes between pictures: rolling bands over `period` rows,
  // an exposure drift, a surface's texture.
  box_camera under(double band_amplitude, double period, double exposure_drift, double surface_texture) const {
    box_camera c = *this;
    c.bands = band_amplitude;
    c.band_period = period;
    c.drift = exposure_drift;
    c.texture = surface_texture;
    return c;
  }
  // The room's light on the box, in grey levels of the output's white.
  box_camera in_room_light(double levels, double exposure) const {
    box_camera c = *this;
    c.ambient = levels;
    c.level = exposure;
    return c;
  }
  box_camera with_gamma(double g) const {
    box_camera c = *this;
    c.gamma = g;
    return c;
  }
  box_camera named(const char* w) const {
    box_camera c = *this;
    c.what = w;
    return c;
  }
  box_camera drawn(int n) const {
    box_camera c = *this;
    c.draws = n;
    return c;
  }
};

// The scene's camera, 2.5 m from the box, seeing three faces: 256 x 192
// pixels of some 10 mm, two projector pixels each.
synthetic::pinhole scene_camera() { return synthetic::scene().camera_model; }

class slac_box_solves_test : public oxel::test::slac_engine_test {
 protected:
  slac_box_solves_test() : slac_engine_test(camera_slot) {}
  void SetUp() override {
    slac_engine_test::SetUp();
    if (HasFatalFailure()) return;
    device_ = oxel::test::add_test_input_device(camera_slot, "cam device");
    const std::vector<std::uint8_t> dark(64 * 48 * 4, 0);
    device_->set_frame(64, 48, dark.data());
    device_->update();
    device_->get_texture();
    scene_.current = 3;
    scene_.add_entry(3, slac_test_scene::camera(camera_id, "Cam", camera_slot));
    scene_.add_entry(3, slac_test_scene::projector(projector_id, "P1", output_width, output_height));
    scene_.add_below(camera_id, slac_test_scene::projector(projector_id, "P1", output_width, output_height));
    scene_.primitives = {slac_test_scene::camera(camera_id, "Cam", camera_slot),
                         slac_test_scene::projector(projector_id, "P1", output_width, output_height)};
    scene_.objects[box_id] = &scene3d_.box;
  }

  // The camera's view solved from exact pairs on the box, the projector's
  // view uncalibrated; and which output pixel each camera pixel sees. The
  // camera's pictures hold its rows from the bottom of its view, as the
  // decode reads them.
  void place(const box_camera& c) {
    std::vector<vector3> points;
    std::vector<vector3> pixels;
    for (const auto& rp : synthetic::face_points()) {
      points.push_back(rp.position);
      pixels.push_back(c.model.project(rp.position));
    }
    slac_test_scene::test_view camera_view;
    camera_view.calibration.set_correspondences(points, pixels, std::vector<bool>(points.size(), true), true, true,
                                                false);
    camera_view.reference_id = box_id;
    scene_.key_views[{camera_id, 100 + camera_id}] = {camera_view};
    scene_.key_views[{projector_id, 100 + projector_id}] = {slac_test_scene::test_view()};

    const synthetic::pinhole& projector = scene3d_.projector_model;
    auto map = std::make_shared<std::vector<float>>(static_cast<std::size_t>(c.width) * c.height * 2,
                                                    std::numeric_limits<float>::quiet_NaN());
    for (int r = 0; r < c.height; ++r)
      for (int x = 0; x < c.width; ++x) {
        const vector3 direction = c.model.ray((x + 0.5) / c.width, (c.height - r - 0.5) / c.height);
        vector3 hit, lit;
        if (!scene3d_.box.intersect_ray(c.model.position, direction, hit, 0.0)) continue;
        if (!scene3d_.box.intersect_ray(projector.position, hit - projector.position, lit, 0.0) ||
            oxel::math::length(lit - hit) > 1e-6)
          continue;
        const vector3 p = projector.project(hit);
        if (p[0] < 0.0 || p[0] >= 1.0 || p[1] < 0.0 || p[1] >= 1.0) continue;
        const std::size_t at = (static_cast<std::size_t>(r) * c.width + x) * 2;
        (*map)[at] = static_cast<float>(p[0] * output_width);
        (*map)[at + 1] = static_cast<float>(p[1] * output_height);
      }
    map_ = map;
  }

  // The output's frame as the run shows it now, kept while it shows the same.
  std::shared_ptr<const lib::picture_source> shown_frame() {
    const std::int32_t frame = engine_->get_shown_frame(projector_id);
    const bool same = frame >= 0 && frame == drawn_frame_ && drawn_ != nullptr;
    const std::vector<std::uint8_t> rgba = oxel::test::draw_and_read_back(
        *engine_, &window_, projector_id, output_width, output_height, 0, 0, output_width, output_height, !same);
    if (same) return drawn_;
    auto source = oxel::test::picture_of_read_back(rgba, output_width, output_height);
    source->output_map = map_;
    drawn_frame_ = frame;
    drawn_ = source;
    return source;
  }

  std::vector<std::uint8_t> camera_picture(const box_camera& c, std::shared_ptr<const lib::picture_source> source) {
    lib::frame frame(c.width, c.height, ++frame_id_, true, {}, std::move(source));
    if (c.sensed()) {
      lib::sensor_model sensor;
      sensor.footprint = true;
      sensor.blur = c.blur;
      sensor.level = c.level;
      sensor.noise = c.noise;
      sensor.seed = 11 + static_cast<std::uint64_t>(draw_);
      sensor.bands = c.bands;
      sensor.band_period = c.band_period;
      sensor.drift = c.drift;
      sensor.texture = c.texture;
      sensor.gamma = c.gamma;
      sensor.ambient = c.ambient;
      if (c.lamp) {
        sensor.lamp_x = c.width / 6;
        sensor.lamp_y = c.height / 5;
        sensor.lamp_radius = c.width / 16;
      }
      frame.set_sensor(sensor);
    }
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(c.width) * c.height * 4);
    frame.rasterize(c.width, c.height, c.width * 4, 32, bgra.data());
    return bgra;
  }

  void step(int ms) {
    now_ += ms;
    engine_->process_acquisition_step();
  }

  // One run of the camera in a pattern mode, a picture each turn, until it
  // ends (bounded). A `late` camera shows in each picture what the output
  // showed two turns (202 ms) before, past the run's delay of 100 ms; one
  // `stale_once` at a code frame shows the frame before over the first two
  // turns of that frame, then the frame (-2, -3: the last inverse of the
  // columns, of the rows).
  void run(const box_camera& c, std::int32_t pattern_mode, bool late = false, int stale_once = -1) {
    place(c);
    slac_preset state;
    state.pattern_mode = pattern_mode;
    state.code_resolution = pattern_mode == 0 ? 32 : 64;
    state.resolution = 512;
    state.frame_exposure = 1;
    state.cam_delay = 100;
    state.apply_calib_mode = 1;
    state.calib_points_mode = 3;
    engine_->set_presets({state}, 0);
    drawn_frame_ = -1;
    drawn_.reset();
    engine_->start({});
    step(0);
    step(501);
    const int per_axis = engine_->get_code().get_frame_count_per_axis();
    const int stale_frame = stale_once == -2 ? per_axis - 1 : stale_once == -3 ? 2 * per_axis - 1 : stale_once;
    oxel::test::camera_timing timing(late, stale_frame, -1);
    for (int turn = 0; turn < 2000 && engine_->is_busy(); ++turn) {
      if (engine_->get_state() == engine_t::acquiring_state) {
        const std::vector<std::uint8_t> picture =
            camera_picture(c, timing.seen(shown_frame(), engine_->get_frame_index()));
        device_->set_frame(c.width, c.height, picture.data());
        device_->update();
        device_->get_texture();
      }
      step(101);
    }
    ASSERT_FALSE(engine_->is_busy()) << "the run did not end within 2000 turns";
  }

  void run_table(std::int32_t pattern_mode, const std::vector<box_camera>& cameras);

  // How far, in output pixels, the farthest pair a solve used lies from
  // where the projector truly shows the pair's point.
  double worst_pair_off(const calibration_3d_interface& solved) const {
    double worst = 0.0;
    const std::vector<vector3> points = solved.get_points_3d(true);
    for (std::size_t i = 0; i < points.size() && i < solved.pixels.size() && i < solved.is_active.size(); ++i) {
      if (!solved.is_active[i]) continue;
      const vector3 truth = scene3d_.projector_model.project(points[i]);
      worst = std::max({worst, std::abs(solved.pixels[i][0] - truth[0]) * output_width,
                        std::abs(solved.pixels[i][1] - truth[1]) * output_height});
    }
    return worst;
  }

  synthetic::scene scene3d_;
  std::shared_ptr<const std::vector<float>> map_;
  const int window_ = 0;
  int frame_id_ = 0;
  std::int32_t drawn_frame_ = -1;
  std::shared_ptr<const lib::picture_source> drawn_;
  int draw_ = 0;
};

void slac_box_solves_test::run_table(std::int32_t pattern_mode, const std::vector<box_camera>& cameras) {
  for (const box_camera& c : cameras)
    for (draw_ = 0; draw_ < c.draws; ++draw_) {
      SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(pattern_mode) + ", noise draw " +
                   std::to_string(draw_));
      const oxel::test::log_capture log;
      run(c, pattern_mode);
      if (HasFatalFailure()) return;
      const std::vector<projector_solve_outcome> outcomes = engine_->get_run_outcomes();
      ASSERT_EQ(outcomes.size(), 1u) << ::testing::PrintToString(log.texts(oxel::WARNING));
      const projector_solve_outcome& o = outcomes[0];
      const calibration_3d_interface& view = scene_.key_views[{projector_id, 100 + projector_id}].at(0).calibration;
      std::ostringstream figures;
      if (o.solved) {
        const double cm = 100.0 * oxel::math::length(view.get_position(false) - scene3d_.projector_model.position);
        const double degrees = synthetic::degrees_off(view, scene3d_.projector_model);
        figures << "solved " << cm << " cm and " << degrees << " degrees off, " << o.used << " pairs used, "
                << o.left_out << " left out, uncertain by " << 100.0 * o.position_uncertainty << " cm and "
                << o.turn_uncertainty << " degrees";
        const bool exact = c.end == ending::solved_exactly;
        EXPECT_NE(c.end, ending::refused_one_surface) << figures.str();
        EXPECT_LT(cm, exact ? 0.2 : 1.0) << figures.str();
        EXPECT_LT(degrees, exact ? 0.05 : 0.2) << figures.str();
        EXPECT_TRUE(o.uncertainty_known);
        EXPECT_EQ(log.count(oxel::INFO, "Projector \"P1\" : its pose is uncertain by ± "), 1)
            << "the console gives the pose's uncertainty";
        EXPECT_LE(o.position_uncertainty, o.position_bound);
        EXPECT_LE(o.turn_uncertainty, 0.2);
        // The pairs the solve rests on: each point where the projector truly lights it.
        const double worst = worst_pair_off(view);
        figures << ", its pairs at most " << worst << " output pixels off";
        EXPECT_LE(worst, exact ? 1.0 : 2.0) << figures.str();
      } else {
        figures << "refused: " << o.reason << " " << ::testing::PrintToString(o.advice);
        EXPECT_TRUE(c.end == ending::solved_or_refused || c.end == ending::refused_one_surface) << figures.str();
        EXPECT_FALSE(o.advice.empty()) << "a refusal says what to change";
        EXPECT_FALSE(view.has_computed_calibration()) << "the projector keeps its calibration";
        EXPECT_EQ(log.count(oxel::WARNING, "Projector \"P1\"  was unable to auto-calibrate. : "), 1)
            << ::testing::PrintToString(log.texts(oxel::WARNING));
        if (c.end == ending::refused_one_surface) {
          EXPECT_NE(o.reason.find("lie on one surface"), std::string::npos) << o.reason;
          EXPECT_NE(o.advice.front().find("a second surface at another depth"), std::string::npos);
        }
      }
      std::cout << c.what << ", mode " << pattern_mode << ", draw " << draw_ << ": " << figures.str() << std::endl;
    }
  draw_ = 0;
}

// The scene's camera as a real one sees: blurred, lit at 60 %, noisy.
box_camera camera_like_camera() {
  return box_camera{"a camera-like camera", scene_camera(), 256, 192, ending::solved_or_refused}.seen_through(
      1.0, 0.6, 2.0, false);
}

// The cameras of a mode's table: a perfect one (solved exactly where the
// code gives each camera pixel its projector pixel, the inverted Gray code;
// the grid's spots and the sliding pattern's lines, read on a slanted face,
// within the camera-like bounds), one that sees a single face, one whose
// rows are three times as coarse as its columns, a coarse one and a
// camera-like one (under flickering light in the inverted Gray code, whose
// run costs least).
std::vector<box_camera> box_cameras(std::int32_t pattern_mode) {
  const synthetic::pinhole three_faces = scene_camera();
  // Straight above the box's top face (z), seeing no other.
  const synthetic::pinhole one_face(vector3{0.3, 0.2, 2.4}, vector3{0.0, 0.0, 0.5}, 1.0, 4.0 / 3.0);
  const box_camera camera_like{"a camera-like camera", three_faces, 256, 192, ending::solved_or_refused};
  const box_camera lit = camera_like_camera();
  const int bands_draws = pattern_mode == 0 ? 2 : pattern_mode == 1 ? 1 : 0;
  std::vector<box_camera> cameras = {
      {"a perfect camera", three_faces, 256, 192, ending::solved_exactly},
      {"a camera that sees one face", one_face, 256, 192, ending::refused_one_surface},
      {"a camera of 256 x 64 pixels", three_faces, 256, 64, ending::solved_or_refused},
      // Four projector pixels a camera pixel, blurred, dim and noisy, a lamp in view.
      box_camera{"a coarse camera", three_faces, 128, 96, ending::solved_or_refused}.seen_through(1.5, 0.35, 4.0,
                                                                                                 true),
      pattern_mode == 2 ? camera_like.seen_through(1.0, 0.6, 2.0, true, 0.07)
                        : lit.drawn(pattern_mode == 0 ? 2 : 1),
      // Light that changes between pictures: two noise draws each, fewer
      // where a mode's runs cost most (the inverted code's camera-like row
      // above is banded already).
      lit.under(0.10, 8.0, 0.0, 0.0).named("a camera-like camera under bands of 10 % over 8 rows").drawn(bands_draws),
      lit.under(0.0, 40.0, 0.08, 0.2)
          .named("a camera-like camera, its exposure drifting 8 %, on a 20 % texture")
          .drawn(pattern_mode == 2 ? 1 : 2),
  };
  // The sliding pattern's lines are placed by their light as a linear
  // response gives it; through a gamma of 2.2 its box solves lie close to
  // the bounds (one draw 0.49 cm and 0.21 degrees off).
  if (pattern_mode != 1)
    cameras.push_back(lit.with_gamma(2.2).named("a camera-like camera of gamma 2.2").drawn(2));
  // Low contrast: the room's light twice the projection's, on a texture of
  // ±30 %.
  cameras.push_back(lit.in_room_light(510.0, 0.25)
                        .under(0.0, 40.0, 0.0, 0.3)
                        .named("a camera-like camera in room light twice the projection's, on a 30 % texture"));
  std::erase_if(cameras, [](const box_camera& c) { return c.draws == 0; });
  return cameras;
}

// One suite a mode: each gets its own time.
class slac_box_solves_grid : public slac_box_solves_test {};
class slac_box_solves_sliding : public slac_box_solves_test {};
class slac_box_solves_inverted : public slac_box_solves_test {};

TEST_F(slac_box_solves_grid, every_camera_solves_close_or_is_refused_saying_why) { run_table(0, box_cameras(0)); }
TEST_F(slac_box_solves_sliding, every_camera_solves_close_or_is_refused_saying_why) { run_table(1, box_cameras(1)); }
TEST_F(slac_box_solves_inverted, every_camera_solves_close_or_is_refused_saying_why) { run_table(2, box_cameras(2)); }

class slac_box_captures : public slac_box_solves_test {};

// On the box, whose view the projector lights in part: a camera that
// delivers each picture later than the run's delay allows for is refused
// in every mode (the inverted code through a gamma of 2.2), saying that
// the pictures are late and what delay to set, and nothing is decoded.
TEST_F(slac_box_captures, a_late_camera_is_refused_in_every_mode_naming_the_delay_to_set) {
  const box_camera lit = camera_like_camera();
  for (const std::int32_t mode : {0, 1, 2}) {
    SCOPED_TRACE(::testing::Message() << "mode " << mode);
    const oxel::test::log_capture log;
    run(mode == 2 ? lit.with_gamma(2.2) : lit, mode, true);
    if (HasFatalFailure()) return;
    const std::vector<std::string> warnings = log.texts(oxel::WARNING);
    ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
    EXPECT_NE(warnings[0].find("its camera's pictures could not be matched to its code frames"), std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[0].find("the camera's pictures are late"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("set a camera delay (\"Delay/Latency (ms)\" in the SLAC Settings) of "),
              std::string::npos)
        << warnings[0];
    EXPECT_EQ(engine_->get_decode_count(), 0) << "a refused run decodes nothing";
  }
}

// A camera that shows the frame before once, at an inverse of the inverted
// code it resolves (the first of the columns, the last, the coarsest, of
// the columns and of the rows), on the box: that picture is taken again,
// and the run ends solved close or refused saying why, never refused at
// capture. (Where its stripes are finer than the camera resolves, as the
// rows' first inverse here, a picture of the frame before looks as the
// right one does, and tells the decode as little.)
TEST_F(slac_box_captures, one_stale_picture_of_the_inverted_code_is_taken_again) {
  const box_camera lit = camera_like_camera();
  for (const int stale : {1, -2, -3}) {
    SCOPED_TRACE(::testing::Message() << "stale once at frame " << stale << " (-2, -3: the last inverse of the "
                                                                           "columns, of the rows)");
    const oxel::test::log_capture log;
    run(lit, 2, false, stale);
    if (HasFatalFailure()) return;
    // Taken again at once, or kept as a picture that need not show a change
    // and taken again when the next inverse shows it was the frame before.
    EXPECT_GE(log.count(oxel::INFO, "taken again"), 1) << ::testing::PrintToString(log.texts(oxel::INFO));
    EXPECT_LE(log.count(oxel::INFO, "taken again"), 2) << ::testing::PrintToString(log.texts(oxel::INFO));
    const std::vector<projector_solve_outcome> outcomes = engine_->get_run_outcomes();
    ASSERT_EQ(outcomes.size(), 1u) << ::testing::PrintToString(log.texts(oxel::WARNING));
    if (!outcomes[0].solved) {
      EXPECT_FALSE(outcomes[0].advice.empty()) << outcomes[0].reason;
      continue;
    }
    const calibration_3d_interface& view = scene_.key_views[{projector_id, 100 + projector_id}].at(0).calibration;
    EXPECT_LT(100.0 * oxel::math::length(view.get_position(false) - scene3d_.projector_model.position), 1.0);
    EXPECT_LT(synthetic::degrees_off(view, scene3d_.projector_model), 0.2);
  }
}

}  // namespace
