// A coarse camera's refusal, followed: the camera sees the box lit by the
// projector through a lens that blurs, lit dimly, with noise and a lamp in
// view; its refused inverted Gray code run names the Sliding Pattern's
// settings, and the run at those either solves the projector where it
// stands or is refused again naming a further change, never a pose far off.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/log_level.h"
#include "oxel/picture/picture.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "platform/camera_library/camera_library.h"
#include "tests/oxel/calibration_tools/slac_output_readback.h"
#include "tests/oxel/calibration_tools/slac_synthetic_scene.h"
#include "tests/oxel/calibration_tools/slac_test_scene.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace synthetic = oxel::test::slac_synthetic;
namespace lib = platform::camera_library;
using oxel::calibration::slac_output;
using oxel::calibration::slac_preset;
using oxel::calibration::slac_preset_data;
using oxel::test::slac_test_scene;
using engine_t = oxel::calibration::structured_light_auto_calibration;
using vector3 = synthetic::vector3;

constexpr std::int32_t camera_id = 10, camera_key = 110, projector_id = 20, projector_key = 120, box_id = 50;
// The projector's picture, and the camera: one camera pixel spans some 3.8
// x 3.1 projector pixels on the box, too coarse for the inverted Gray code.
constexpr int output_size = 256;
constexpr int camera_w = 80, camera_h = 60;

class slac_advice_followed : public oxel::gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    if (HasFatalFailure()) return;
    oxel::singleton<oxel::system::folder_registry>::get_instance()->set_folder(12, folder_.path() + "/slac/");
    engine_ = std::make_unique<engine_t>();
    engine_->set_clock([] { return 1000; });
    engine_->set_scene_link(&scene_);
    scene_.current = 3;
    scene_.primitives = {slac_test_scene::camera(camera_id, "C1", 3),
                         slac_test_scene::projector(projector_id, "P1", output_size, output_size)};
    scene_.objects[box_id] = &s_.box;
    slac_test_scene::test_view camera_view;
    camera_view.calibration = s_.camera;
    camera_view.reference_id = box_id;
    scene_.key_views[{camera_id, camera_key}] = {camera_view};
    scene_.key_views[{projector_id, projector_key}] = {slac_test_scene::test_view()};
    // A first run: the scene poses the projector where it stands.
    scene_.scene_projections[projector_id] = synthetic::projection_of(s_.projector_model);
    map_ = std::make_shared<std::vector<float>>(output_map());
  }
  void TearDown() override {
    engine_.reset();
    oxel::singleton<oxel::system::folder_registry>::get_instance()->unregister_folder(12);
    texture_test::TearDown();
  }

  // Per camera pixel the projector pixel (x, y down) whose light it sees on
  // the box, NaN where it sees none.
  std::vector<float> output_map() const {
    const int w = camera_w, h = camera_h;
    std::vector<float> map(static_cast<std::size_t>(w * h * 2), std::numeric_limits<float>::quiet_NaN());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        vector3 hit, seen;
        if (!s_.box.intersect_ray(s_.camera_model.position, s_.camera_model.ray((x + 0.5) / w, (y + 0.5) / h), hit,
                                  0.0) ||
            !s_.box.intersect_ray(s_.projector_model.position, hit - s_.projector_model.position, seen, 0.0) ||
            oxel::math::length(seen - hit) > 1e-6)
          continue;
        const vector3 p = s_.projector_model.project(hit);
        if (p[0] < 0.0 || p[0] >= 1.0 || p[1] < 0.0 || p[1] >= 1.0) continue;
        map[static_cast<std::size_t>((y * w + x) * 2)] = static_cast<float>(p[0] * output_size);
        map[static_cast<std::size_t>((y * w + x) * 2 + 1)] = static_cast<float>(p[1] * output_size);
      }
    return map;
  }

  // The coarse camera's picture of frame `f`: the frame drawn at the
  // projector's size, seen through the map by a lens that blurs 1.5 pixels,
  // lit at 35 % with noise of 4 levels and a lamp in view.
  oxel::picture<3> camera_picture(int f) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(output_size) * output_size * 4);
    {
      oxel::gl::test::shader_target target(output_size, output_size, false);
      glColor4f(1, 1, 1, 1);
      engine_->get_code().draw_pattern(f, output_size, output_size);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, output_size, output_size, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    auto source = std::make_shared<lib::picture_source>();
    source->width = output_size;
    source->height = output_size;
    // Read back from the bottom row; the map counts rows from the top.
    source->bgra = oxel::test::top_down_bgra(rgba, output_size, output_size);
    source->output_map = map_;
    const int w = camera_w, h = camera_h;
    lib::frame frame(w, h, f + 1, true, {}, std::move(source));
    lib::sensor_model sensor;
    sensor.footprint = true;
    sensor.blur = 1.5;
    sensor.level = 0.35;
    sensor.noise = 4.0;
    sensor.seed = 11 + static_cast<std::uint64_t>(f);
    sensor.lamp_x = 12;
    sensor.lamp_y = 11;
    sensor.lamp_radius = 7;
    frame.set_sensor(sensor);
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(w) * h * 4);
    frame.rasterize(w, h, w * 4, 32, bgra.data());
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i)
      for (std::size_t c = 0; c < 3; ++c) rgb[i * 3 + c] = bgra[i * 4 + 2 - c];
    return oxel::picture<3>(w, h, std::move(rgb));
  }

  // A run in that pattern mode: its pictures stored, decoded and the
  // projector solved; the log's warnings and its solved line.
  struct run_result {
    std::vector<std::string> warnings;
    std::vector<std::string> infos;
  };
  run_result run(std::int32_t mode, std::int32_t code_resolution, std::int32_t total_resolution) {
    slac_preset state;
    state.apply_calib_mode = 1;
    state.pattern_mode = mode;
    state.calib_points_mode = 3;
    state.max_error = 5.0;
    state.sl_window = 2;
    state.code_resolution = code_resolution;
    state.resolution = total_resolution;
    slac_preset_data entry;
    entry.name = "C1";
    entry.input_id = camera_id;
    entry.input_preset_id = camera_key;
    entry.output_id_list = {slac_output("", projector_id, projector_key, {output_size, output_size}, true)};
    state.slac_data_iter = {entry};
    engine_->set_presets({state}, 0);
    engine_->apply_preset_code(engine_->get_current_preset());
    if (mode == 2) engine_->fit_code_to_projector(output_size, output_size);
    engine_->set_current_camera_index(0);
    engine_->set_current_output_index(0);
    const slac_preset current = engine_->get_current_preset();
    const slac_preset_data& view = current.slac_data_iter[0];
    engine_->set_frame_sequence(&view, &view.output_id_list, 0);
    const oxel::calibration::slac_frame_store frames = engine_->get_frame_store();
    for (std::uint64_t f = 0; f < frames.frame_count_; ++f) frames.save_frame(camera_picture(static_cast<int>(f)), f);
    engine_->set_current_camera_index(-1);
    engine_->set_current_output_index(-1);
    testing::internal::CaptureStdout();
    engine_->decode(-1, -1, false);
    testing::internal::GetCapturedStdout();
    const oxel::test::log_capture log;
    engine_->calibrate_all_projectors();
    return {log.texts(oxel::WARNING), log.texts(oxel::INFO)};
  }

  oxel::calibration::calibration_3d_interface& projector() {
    return scene_.key_views[{projector_id, projector_key}].at(0).calibration;
  }

  oxel::test::temp_folder folder_;
  synthetic::scene s_;
  slac_test_scene scene_;
  std::unique_ptr<engine_t> engine_;
  std::shared_ptr<const std::vector<float>> map_;
};

TEST_F(slac_advice_followed, the_coarse_cameras_advice_leads_to_a_solve_or_to_a_further_change) {
  const run_result gray = run(2, 512, 512);
  ASSERT_EQ(gray.warnings.size(), 1u) << "the inverted Gray code is refused";
  const std::string& refused = gray.warnings[0];
  std::cout << "the inverted Gray code: " << refused << std::endl;
  const std::string use = "Use the Sliding Pattern at Code Resolution ";
  const std::size_t at = refused.find(use);
  ASSERT_NE(at, std::string::npos) << refused;
  int code = 0, total = 0;
  ASSERT_EQ(std::sscanf(refused.c_str() + at + use.size(), "%d and Total Resolution %d", &code, &total), 2) << refused;
  const oxel::calibration::calibration_3d_interface before = projector();
  EXPECT_FALSE(before.has_computed_calibration()) << "a refused projector keeps its pose";

  const run_result sliding = run(1, code, total);
  const oxel::calibration::calibration_3d_interface& after = projector();
  const std::string solved = "Projector \"P1\"  successfully auto-calibrated.";
  const bool was_solved = std::any_of(sliding.infos.begin(), sliding.infos.end(),
                                      [&](const std::string& l) { return l.rfind(solved, 0) == 0; });
  std::cout << "the Sliding Pattern at " << code << " / " << total << ": "
            << (was_solved ? std::string("solved") : sliding.warnings.empty() ? "" : sliding.warnings[0]) << std::endl;
  if (was_solved) {
    ASSERT_TRUE(after.has_computed_calibration());
    EXPECT_LT(oxel::math::length(after.get_position(false) - s_.projector_model.position), 0.01)
        << "solved within 1 cm of where the projector stands";
    EXPECT_TRUE(sliding.warnings.empty()) << sliding.warnings[0];
  } else {
    ASSERT_EQ(sliding.warnings.size(), 1u);
    std::string lower = sliding.warnings[0];
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_TRUE(lower.find(" use ") != std::string::npos || lower.find("show the camera") != std::string::npos)
        << "a further change named: " << sliding.warnings[0];
    EXPECT_FALSE(after.has_computed_calibration()) << "a refused projector keeps its pose";
  }
}

}  // namespace
