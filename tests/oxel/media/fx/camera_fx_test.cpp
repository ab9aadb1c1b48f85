#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/media/fx/camera_fx.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_renderer.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::media::fx {
namespace {

using gl::test::read_pixel;
using gl::test::rgba;

constexpr int size = 64;
const rgba clear{0, 0, 0, 0};
const rgba white{255, 255, 255, 255};
const rgba black{0, 0, 0, 255};  // the background without "alpha"

// A scene of one virtual camera at (0, 0, 2) looking at the origin and a
// unit box there, held by the factory while the test runs.
class camera_fx_test : public test::time_fx_test {
 protected:
  void SetUp() override {
    time_fx_test::SetUp();
    if (HasFatalFailure()) return;
    // A fresh model in each test's context (a model keeps its display list).
    singleton<sg::model_library>::get_instance()->create_builtin_model("Cube Full", 24);
    scene = std::make_unique<sg::scene_graph>();
    camera = dynamic_cast<sg::virtual_camera*>(scene->add_primitive("Virtual Camera", nullptr));
    ASSERT_NE(camera, nullptr);
    box = scene->add_primitive("Cube Full", nullptr);
    ASSERT_NE(box, nullptr);
    singleton<light_fx_factory>::get_instance()->scene = scene.get();
  }
  void TearDown() override {
    singleton<light_fx_factory>::get_instance()->scene = nullptr;
    fx.release_gl_resources();
    target.reset();
    scene.reset();
    time_fx_test::TearDown();
  }
  void draw() {
    target.reset();
    target = std::make_unique<gl::test::offscreen_target>(size, size);
    ASSERT_TRUE(target->complete());
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    fx.process(size, size);
  }

  camera_fx fx;
  std::unique_ptr<sg::scene_graph> scene;
  sg::virtual_camera* camera = nullptr;
  sg::primitive* box = nullptr;
  std::unique_ptr<gl::test::offscreen_target> target;
};

TEST_F(camera_fx_test, the_preferred_size_is_the_camera_resolution_once_rendered_at_it) {
  EXPECT_EQ(fx.get_output_width(), 0);
  EXPECT_EQ(fx.get_output_height(), 0);
  fx.set_parameter_value(camera_fx::virtual_camera_id_parameter, camera->get_id(), false);
  fx.set_parameter_value(camera_fx::quality_parameter, 0, false);
  draw();
  EXPECT_EQ(fx.get_target().get_width(), 1920);
  EXPECT_EQ(fx.get_output_width(), 1920);
  EXPECT_EQ(fx.get_output_height(), 1080);
  fx.set_parameter_value(camera_fx::camera_resolution_parameter, 0, false);
  EXPECT_EQ(fx.get_output_width(), 0) << "at once, before another render";
  EXPECT_EQ(fx.get_output_height(), 0);
}

TEST_F(camera_fx_test, the_box_renders_at_its_place_through_the_camera) {
  fx.set_parameter_value(camera_fx::virtual_camera_id_parameter, camera->get_id(), false);
  fx.set_parameter_value(camera_fx::camera_resolution_parameter, 0, false);
  fx.set_parameter_value(camera_fx::camera_aspect_parameter, 0, false);
  draw();
  // The front face at distance 1.5 in a 53 degree view: 0.5 / (1.5 tan 26.5)
  // of the half view, 21 pixels about the centre.
  EXPECT_EQ(read_pixel(32, 32), white);
  EXPECT_EQ(read_pixel(13, 32), white);
  EXPECT_EQ(read_pixel(50, 50), white);
  EXPECT_EQ(read_pixel(8, 32), black);
  EXPECT_EQ(read_pixel(32, 56), black);
  EXPECT_EQ(read_pixel(0, 0), black);
  EXPECT_EQ(scene->take_fx_primitives(), (std::vector<int>{camera->get_id(), box->get_id()}))
      << "every listed primitive is asked for, the camera too";
  // Moving the camera aside moves the box across the picture.
  camera->set_translation({0.8, 0.0, 2.0}, true);
  draw();
  EXPECT_EQ(read_pixel(50, 32), black);
  EXPECT_EQ(read_pixel(8, 32), white);
}

TEST_F(camera_fx_test, alpha_takes_effect_when_the_framebuffer_is_next_rebuilt) {
  fx.set_parameter_value(camera_fx::camera_resolution_parameter, 0, false);
  draw();
  fx.set_parameter_value(camera_fx::alpha_parameter, 1, false);
  draw();
  EXPECT_EQ(read_pixel(0, 0), black) << "alpha alone does not replace the texture";
  fx.set_parameter_value(camera_fx::quality_parameter, 0, false);
  draw();
  EXPECT_EQ(read_pixel(0, 0), clear);
  EXPECT_EQ(read_pixel(32, 32), white);
}

TEST_F(camera_fx_test, the_same_size_and_quality_reuse_the_framebuffer_another_quality_replaces_it) {
  fx.set_parameter_value(camera_fx::camera_resolution_parameter, 0, false);
  fx.set_parameter_value(camera_fx::quality_parameter, 2, false);
  draw();
  const gl::framebuffer* first = fx.get_framebuffer();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->get_samples(), 2);
  draw();
  EXPECT_EQ(fx.get_framebuffer(), first);
  fx.set_parameter_value(camera_fx::quality_parameter, 4, false);
  draw();
  ASSERT_NE(fx.get_framebuffer(), nullptr);
  EXPECT_EQ(fx.get_framebuffer()->get_samples(), 4);
  EXPECT_EQ(read_pixel(32, 32), white) << "the multisampled picture is resolved";
}

TEST_F(camera_fx_test, a_quality_beyond_this_gl_is_capped_with_one_log_line) {
  GLint most = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  fx.set_parameter_value(camera_fx::camera_resolution_parameter, 0, false);
  fx.set_parameter_value(camera_fx::quality_parameter, 16, false);
  if (most >= 16) GTEST_SKIP() << "this GL offers 16 samples";
  oxel::test::log_capture log;
  draw();
  const gl::framebuffer* first = fx.get_framebuffer();
  draw();
  EXPECT_EQ(fx.get_framebuffer(), first) << "the capped count is kept";
  EXPECT_EQ(first->get_samples(), most);
  EXPECT_EQ(log.count(WARNING, "camera_fx : quality of 16 samples"), 1);
}

TEST_F(camera_fx_test, without_a_scene_nothing_is_drawn_and_no_framebuffer_is_made) {
  singleton<light_fx_factory>::get_instance()->scene = nullptr;
  draw();
  EXPECT_EQ(fx.get_framebuffer(), nullptr);
  EXPECT_EQ(fx.get_output_width(), 0);
  EXPECT_EQ(read_pixel(32, 32), clear);
}

TEST_F(camera_fx_test, the_editor_view_brings_its_own_modes_and_a_camera_the_effect_modes) {
  scene->sg_ui_.task_mode = sg::sg_render_options::projection_study;
  scene->sg_ui_.rendering_mode = sg::sg_render_options::texture;
  fx.set_parameter_value(camera_fx::render_mode_parameter, sg::sg_render_options::shaded, false);
  fx.set_parameter_value(camera_fx::task_mode_parameter, sg::sg_render_options::operation, false);
  fx.set_parameter_value(camera_fx::camera_resolution_parameter, 0, false);
  draw();
  const sg::sg_renderer::render_call& seen = scene->sg_renderer_.get_last_render();
  EXPECT_EQ(seen.options.task_mode, sg::sg_render_options::projection_study) << "-1: the editor's modes";
  EXPECT_EQ(seen.options.rendering_mode, sg::sg_render_options::texture);
  EXPECT_EQ(seen.viewing_id, -1);
  EXPECT_EQ(seen.drawn_ids, std::vector<int>{box->get_id()}) << "the camera family is left out";
  EXPECT_TRUE(seen.options.background);
  EXPECT_EQ(seen.options.viewport_width, size);
  scene->sg_ui_.rendering_mode = sg::sg_render_options::wireframe;
  draw();
  EXPECT_EQ(scene->sg_renderer_.get_last_render().options.rendering_mode, sg::sg_render_options::wireframe)
      << "switching the editor's mode changes the effect's";

  fx.set_parameter_value(camera_fx::virtual_camera_id_parameter, camera->get_id(), false);
  fx.set_parameter_value(camera_fx::render_devices_parameter, 1, false);
  fx.set_parameter_value(camera_fx::alpha_parameter, 1, false);
  draw();
  const sg::sg_renderer::render_call& through = scene->sg_renderer_.get_last_render();
  EXPECT_EQ(through.options.task_mode, sg::sg_render_options::operation);
  EXPECT_EQ(through.options.rendering_mode, sg::sg_render_options::shaded);
  EXPECT_EQ(through.viewing_id, camera->get_id());
  EXPECT_EQ(through.drawn_ids, (std::vector<int>{camera->get_id(), box->get_id()})) << "render camera/projectors";
  EXPECT_FALSE(through.options.background) << "alpha: no background";
  EXPECT_EQ(scene->sg_renderer_.get_last_render().count, 3);

  fx.set_parameter_value(camera_fx::virtual_camera_id_parameter, box->get_id(), false);
  draw();
  EXPECT_EQ(scene->sg_renderer_.get_last_render().count, 3) << "a primitive without a view draws nothing";
  EXPECT_EQ(read_pixel(32, 32), clear);
}

TEST_F(camera_fx_test, only_the_shaded_modes_refresh_the_depth_maps_of_the_projectors_drawn) {
  sg::primitive* projector = scene->add_primitive("Projector", nullptr);
  ASSERT_NE(projector, nullptr);
  fx.set_parameter_value(camera_fx::virtual_camera_id_parameter, camera->get_id(), false);
  fx.set_parameter_value(camera_fx::camera_resolution_parameter, 0, false);
  struct row {
    int mode;
    int updates;  // depth-map updates so far
    bool shadows;
  };
  const row rows[] = {{sg::sg_render_options::wireframe, 0, false},
                      {sg::sg_render_options::texture, 0, false},
                      {sg::sg_render_options::shaded, 1, false},
                      {sg::sg_render_options::shaded_shadows, 2, true}};
  for (const row& r : rows) {
    fx.set_parameter_value(camera_fx::render_mode_parameter, r.mode, false);
    draw();
    const sg::sg_renderer::depth_map_update& u = scene->sg_renderer_.get_depth_map_updates();
    EXPECT_EQ(u.count, r.updates) << "mode " << r.mode;
    if (u.count == 0) continue;
    EXPECT_EQ(u.projector_ids, std::vector<int>{projector->get_id()}) << "mode " << r.mode;
    EXPECT_EQ(u.geometry, 3u) << "against the whole list";
    EXPECT_EQ(u.shadows, r.shadows) << "mode " << r.mode;
    EXPECT_TRUE(scene->sg_renderer_.get_depth_map_requests().empty()) << "the requests are answered";
  }
  fx.set_parameter_value(camera_fx::root_primitive_parameter, box->get_id(), false);
  draw();
  EXPECT_EQ(scene->sg_renderer_.get_depth_map_updates().projector_ids, std::vector<int>{})
      << "the box has no descendants: no projector in the list";
  EXPECT_EQ(scene->sg_renderer_.get_last_render().drawn_ids, std::vector<int>{});
}

TEST_F(camera_fx_test, the_lens_pass_runs_only_for_a_distorting_or_shifted_lens_and_quality_remakes_both_targets) {
  fx.set_parameter_value(camera_fx::virtual_camera_id_parameter, camera->get_id(), false);
  fx.set_parameter_value(camera_fx::camera_resolution_parameter, 0, false);
  fx.set_parameter_value(camera_fx::quality_parameter, 2, false);
  calibration::calibration_3d_interface& lens = camera->get_current_view_control().get_calib_interface();
  struct row {
    double k1, k2, cx;
    bool pass;
  };
  const row rows[] = {{0, 0, 0, false}, {0.2, 0, 0, true}, {0, -0.1, 0, true}, {0, 0, 0.05, true}};
  for (const row& r : rows) {
    lens.set_k1(r.k1);
    lens.set_k2(r.k2);
    lens.set_shift_x(r.cx);
    draw();
    EXPECT_EQ(fx.ran_lens_pass(), r.pass) << r.k1 << " " << r.k2 << " " << r.cx;
  }
  fx.set_parameter_value(camera_fx::lens_distortion_parameter, 0, false);
  draw();
  EXPECT_FALSE(fx.ran_lens_pass()) << "\"use lens distortion\" off";
  fx.set_parameter_value(camera_fx::lens_distortion_parameter, 1, false);
  draw();
  ASSERT_NE(fx.get_undistort_framebuffer(), nullptr);
  EXPECT_EQ(fx.get_undistort_framebuffer()->get_samples(), 2);
  fx.set_parameter_value(camera_fx::quality_parameter, 4, false);
  draw();
  ASSERT_NE(fx.get_framebuffer(), nullptr);
  EXPECT_EQ(fx.get_framebuffer()->get_samples(), 4);
  EXPECT_EQ(fx.get_undistort_framebuffer()->get_samples(), 4) << "both targets follow the quality";

  // A shift alone moves the picture: the box's centre leaves the middle.
  lens.set_shift_x(0.0);
  draw();
  const rgba straight = read_pixel(32, 32);
  lens.set_shift_x(0.6);
  draw();
  EXPECT_EQ(straight, white);
  EXPECT_NE(read_pixel(32, 32), white) << "the lens pass bends the picture";
}

TEST_F(camera_fx_test, the_combos_list_the_scene_cameras_and_root_primitives) {
  fx.refresh_parameter_choices();
  const fx_parameter cameras = fx.get_parameter(camera_fx::virtual_camera_id_parameter);
  ASSERT_EQ(cameras.combo_items.size(), 2u);
  EXPECT_EQ(cameras.combo_items[0].name, "sg camera");
  EXPECT_EQ(cameras.combo_items[1].id, camera->get_id());
  const fx_parameter roots = fx.get_parameter(camera_fx::root_primitive_parameter);
  ASSERT_EQ(roots.combo_items.size(), 3u);
  EXPECT_EQ(roots.combo_items[0].name, "RENDER ALL");
  EXPECT_EQ(roots.min_value, -1) << "widened by RENDER ALL";
  const fx_parameter quality = fx.get_parameter(camera_fx::quality_parameter);
  ASSERT_EQ(quality.combo_items.size(), 5u);
  EXPECT_EQ(quality.combo_items[4].name, "Ultra - AA 16x");
  EXPECT_EQ(fx.get_parameter(camera_fx::render_mode_parameter).combo_items[1].id, 3);
}

}  // namespace
}  // namespace oxel::media::fx
