/*
 * Draws a small 3D scene through camera_fx and judges the effect by single pixels read back, by
 * its framebuffers and by the state it leaves in the scene renderer. The fixture builds the scene
 * and hands it to the light_fx_factory singleton, which is where the effect finds it. A test sets
 * parameters, or changes the camera, box or lens, and then calls draw, which gives the effect a
 * newly cleared target and runs it once. Changes to the scene show up only with the next draw.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/media/fx/camera_fx.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/sg/mesh_model.h"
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

// The pixel positions in the tests are worked out for this size, with 32 as the middle; changing
// it means working them out again.
constexpr int size = 64;
// The colour draw clears the target to. It differs from black in its alpha only, which is how a
// test tells an effect that drew nothing from one that drew an empty background.
const rgba clear{0, 0, 0, 0};
const rgba white{255, 255, 255, 255};
const rgba black{0, 0, 0, 255};  // the background without "alpha"

// A scene of one virtual camera at (0, 0, 2) looking at the origin and a
// unit box there, held by the factory while the test runs; the editor's view
// stands where the camera does.
class camera_fx_test : public test::time_fx_test {
 protected:
  void SetUp() override {
    time_fx_test::SetUp();
    // A failed ASSERT in the base class leaves only the base's own SetUp, so this has to stop
    // before the scene is built on a half-made fixture.
    if (HasFatalFailure()) return;
    // A fresh model in each test's context (a model keeps its display list).
    singleton<sg::model_library>::get_instance()->create_builtin_model("Cube Full", 24);
    scene = std::make_unique<sg::scene_graph>();
    camera = dynamic_cast<sg::virtual_camera*>(scene->add_primitive("Virtual Camera", nullptr));
    ASSERT_NE(camera, nullptr);
    box = scene->add_primitive("Cube Full", nullptr);
    ASSERT_NE(box, nullptr);
    // The projection modes shade it by its ambient colour alone (the scene
    // has no projector and no light): white, as in the editor's modes.
    box->ambiant_c = {1.0, 1.0, 1.0};
    // Without a camera the effect looks through the editor's view: a new
    // view, at (0, 0, 2) looking at the box.
    scene->sg_ui_.view_control = sg::view_control();
    // The factory gets a plain pointer and the fixture keeps ownership, so the pointer has to be
    // cleared before the scene goes.
    singleton<light_fx_factory>::get_instance()->scene = scene.get();
  }
  // The order matters: the factory forgets the scene before it is destroyed, and the base class is
  // torn down last so that GL objects are released while its setup still stands. The effect needs
  // an explicit release because, as a member, it is destroyed only after this function.
  void TearDown() override {
    singleton<light_fx_factory>::get_instance()->scene = nullptr;
    fx.release_gl_resources();
    target.reset();
    scene.reset();
    time_fx_test::TearDown();
  }
  void draw() {
    // Without this the new target would be built while the old one still exists, and the old one's
    // destructor would run after the new one was set up.
    target.reset();
    target = std::make_unique<gl::test::offscreen_target>(size, size);
    ASSERT_TRUE(target->complete());
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    fx.process(size, size);
  }

  camera_fx fx;
  std::unique_ptr<sg::scene_graph> scene;
  // Both primitives belong to the scene, so these pointers are valid only until scene is reset.
  sg::virtual_camera* camera = nullptr;
  sg::primitive* box = nullptr;
  std::unique_ptr<gl::test::offscreen_target> target;
};

TEST_F(camera_fx_test, the_preferred_size_is_the_camera_resolution_once_rendered_at_it) {
  EXPECT_EQ(fx.get_output_width(), 0);
  EXPECT_EQ(fx.get_output_height(), 0);
  fx.set_parameter_value(camera_fx::virtual_camera_id_parameter, camera->get_id(), false);
  fx.set_parameter_value(camera_fx::quality_parameter, 0, false);
  // draw asks for 64 by 64, yet the effect's own target takes the camera's 1920 by 1080, as the
  // camera resolution setting is still on.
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
  // The face spans about pixels 11 to 53 in both directions, so 13 and 50 lie just inside it and 8
  // and 56 just outside.
  EXPECT_EQ(read_pixel(13, 32), white);
  EXPECT_EQ(read_pixel(50, 50), white);
  EXPECT_EQ(read_pixel(8, 32), black);
  EXPECT_EQ(read_pixel(32, 56), black);
  EXPECT_EQ(read_pixel(0, 0), black);
  EXPECT_EQ(scene->take_fx_primitives(), (std::vector<int>{camera->get_id(), box->get_id()}))
      << "every listed primitive is asked for, the camera too";
  // Moving the camera aside moves the box across the picture.
  camera->set_translation({0.8, 0.0, 2.0}, true);
  // Moving 0.8 to the right shifts the front face left by 0.8 / (1.5 tan 26.5) of the half view,
  // about 34 pixels. It now ends near pixel 19, and the visible side of the box near 24, so 8 is
  // covered and 50 is background.
  draw();
  EXPECT_EQ(read_pixel(50, 32), black);
  EXPECT_EQ(read_pixel(8, 32), white);
}

TEST_F(camera_fx_test, alpha_takes_effect_when_the_framebuffer_is_next_rebuilt) {
  fx.set_parameter_value(camera_fx::camera_resolution_parameter, 0, false);
  // The editor's view in the texture mode, where the box is filled.
  scene->sg_ui_.rendering_mode = sg::sg_render_options::texture;
  draw();
  fx.set_parameter_value(camera_fx::alpha_parameter, 1, false);
  draw();
  EXPECT_EQ(read_pixel(0, 0), black) << "alpha alone does not replace the texture";
  // The changed quality is what brings a new framebuffer here, and the alpha setting made earlier
  // is taken up with it.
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
  // The same address on the second draw shows the framebuffer was kept. After the change of
  // quality only the sample count is compared, because a new object may be given the address of a
  // freed one.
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
  // Where 16 samples are available nothing is capped, so there would be no log line to count.
  if (most >= 16) GTEST_SKIP() << "this GL offers 16 samples";
  oxel::test::log_capture log;
  draw();
  const gl::framebuffer* first = fx.get_framebuffer();
  draw();
  // The repeat draw still asks for 16 while the framebuffer holds fewer. Comparing those two
  // numbers directly would make every frame look like a change of quality, rebuild the target and
  // log again.
  EXPECT_EQ(fx.get_framebuffer(), first) << "the capped count is kept";
  EXPECT_EQ(first->get_samples(), most);
  EXPECT_EQ(log.count(WARNING, "camera_fx : quality of 16 samples"), 1);
}

// With "show grid" the texture mode draws the floor grid and the axes: seen
// edge on from (0, 0, 2), the green y axis rises above the box.
TEST_F(camera_fx_test, the_grid_setting_shows_the_grid_and_the_axes) {
  fx.set_parameter_value(camera_fx::virtual_camera_id_parameter, camera->get_id(), false);
  fx.set_parameter_value(camera_fx::camera_resolution_parameter, 0, false);
  fx.set_parameter_value(camera_fx::camera_aspect_parameter, 0, false);
  fx.set_parameter_value(camera_fx::render_mode_parameter, sg::sg_render_options::texture, false);
  draw();
  // Row 58 is at 0.81 of the half view and the box reaches only 0.67, so this pixel stays
  // background until the axis is drawn. Row 40 lies on the box and checks that the axis is hidden
  // behind it.
  EXPECT_EQ(read_pixel(32, 58), black);
  EXPECT_EQ(read_pixel(32, 40), white) << "the box";
  fx.set_parameter_value(camera_fx::show_grid_parameter, 1, false);
  draw();
  const rgba axis = read_pixel(32, 58);
  EXPECT_GT(axis[1], 100) << "the y axis";
  EXPECT_LT(axis[0], 64);
  EXPECT_EQ(read_pixel(32, 40), white) << "the box in front";
}

TEST_F(camera_fx_test, without_a_scene_nothing_is_drawn_and_no_framebuffer_is_made) {
  singleton<light_fx_factory>::get_instance()->scene = nullptr;
  draw();
  EXPECT_EQ(fx.get_framebuffer(), nullptr);
  EXPECT_EQ(fx.get_output_width(), 0);
  // The pixel is still transparent, so not even the black background was drawn.
  EXPECT_EQ(read_pixel(32, 32), clear);
}

// The scene renderer's record the effect fills: the scene effects' black
// background and white colours, the settings it has parameters for, the
// modes, flip, rotation and aspect it looks with.
TEST_F(camera_fx_test, the_render_record_takes_the_effect_settings_and_the_scene_effect_colours) {
  // The view is filled in by hand and passed straight to make_render_options, so this test draws
  // nothing. Flip, rotation, aspect, width and height all have different values, so a mix-up
  // between them would show.
  camera_fx::scene_view seen;
  seen.task_mode = sg::sg_render_options::projection_study;
  seen.rendering_mode = sg::sg_render_options::shadows;
  seen.view_flip = 4;
  seen.view_rotation = 1;
  seen.aspect = 2.0;
  struct row {
    bool grid, alpha, blending;
  };
  for (const row& r : {row{false, false, false}, row{true, true, true}}) {
    SCOPED_TRACE(testing::Message() << r.grid << r.alpha << r.blending);
    fx.set_parameter_value(camera_fx::show_grid_parameter, r.grid, false);
    fx.set_parameter_value(camera_fx::alpha_parameter, r.alpha, false);
    fx.set_parameter_value(camera_fx::show_blending_parameter, r.blending, false);
    const sg::sg_render_options o = fx.make_render_options(seen, 320, 160);
    EXPECT_EQ(o.show_grid, r.grid);
    // One parameter drives both the grid and the axes; there is no separate setting for the axes
    // here.
    EXPECT_EQ(o.show_axis, r.grid);
    // The alpha setting works in reverse: switching it on means leaving the background out.
    EXPECT_EQ(o.draw_background, !r.alpha);
    EXPECT_EQ(o.blending_enabled, r.blending);
    EXPECT_EQ(o.task_mode, sg::sg_render_options::projection_study);
    EXPECT_EQ(o.rendering_mode, sg::sg_render_options::shadows);
    EXPECT_EQ(o.width, 320);
    EXPECT_EQ(o.height, 160);
    EXPECT_EQ(o.view_flip, 4);
    EXPECT_EQ(o.view_rotation, 1);
    EXPECT_DOUBLE_EQ(o.aspect_ratio, 2.0);
    EXPECT_EQ(o.background_color, (sg::sg_render_options::color{0, 0, 0, 1}));
    for (const sg::sg_render_options::color& c : {o.highlight_color, o.selected_color, o.default_color,
                                                  o.reference_color, o.visible_color, o.tool_color,
                                                  o.tool_highlight_color})
      EXPECT_EQ(c, (sg::sg_render_options::color{1, 1, 1, 1}));
    // The rest as the editor's own view has them.
    EXPECT_FALSE(o.show_manipulator || o.show_calibration_tools || o.calibration_mode || o.projector_output);
    EXPECT_EQ(o.study_mode, 1);
    EXPECT_EQ(o.lux_min, 10);
    EXPECT_EQ(o.lux_max, 500);
    EXPECT_DOUBLE_EQ(o.opacity, 1.0);
    EXPECT_DOUBLE_EQ(o.view_scale, 1.0);
  }
}

// Pixels of the picture that are not black.
int lit_pixels() {
  int lit = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const rgba p = read_pixel(x, y);
      // One channel above 64 is enough, so a purely green line counts while very dim pixels do
      // not. Alpha is ignored, which keeps the opaque black background out of the count.
      if (p[0] > 64 || p[1] > 64 || p[2] > 64) ++lit;
    }
  return lit;
}

TEST_F(camera_fx_test, the_editor_view_draws_in_the_editor_modes_and_a_camera_in_the_effect_modes) {
  fx.set_parameter_value(camera_fx::camera_resolution_parameter, 0, false);
  fx.set_parameter_value(camera_fx::camera_aspect_parameter, 0, false);
  // One quad in place of the box's front face, so that its outline leaves
  // the inside dark; the editor looks from where the camera is.
  auto model = std::make_shared<sg::mesh_model>();
  model->name = "camera_fx_quad";
  // The corners run counter-clockwise as seen from the camera at positive z, in the plane where
  // the box has its front face, so the quad covers the same pixels, about 11 to 53.
  const std::int32_t a = model->add_vertex({-0.5, -0.5, 0.5});
  const std::int32_t b = model->add_vertex({0.5, -0.5, 0.5});
  const std::int32_t c = model->add_vertex({0.5, 0.5, 0.5});
  const std::int32_t d = model->add_vertex({-0.5, 0.5, 0.5});
  model->add_quad(a, b, c, d);
  model->compute_bounding_box();
  singleton<sg::model_library>::get_instance()->add_model(model);
  sg::primitive* quad = scene->add_primitive("camera_fx_quad", nullptr);
  ASSERT_NE(quad, nullptr);
  quad->ambiant_c = {1.0, 1.0, 1.0};
  // The box stays in the scene but is made fully transparent; otherwise its faces would fill the
  // inside that the wireframe rows expect to be dark.
  box->set_opacity(0.0, false);
  scene->sg_ui_.view_control = sg::view_control();
  struct row {
    int viewed_through;  // -1 the editor's view
    int editor_mode, effect_mode;
    rgba inside;  // black: only the quad's outline is drawn
  };
  const int through = camera->get_id();
  // In each row the mode that should be ignored would give the opposite picture. With -1 the
  // editor's mode decides and with a camera the effect's does, so using the wrong one turns the
  // inside from black to white or back.
  const row rows[] = {
      {-1, sg::sg_render_options::wireframe, sg::sg_render_options::texture, black},
      {-1, sg::sg_render_options::texture, sg::sg_render_options::wireframe, white},
      {through, sg::sg_render_options::texture, sg::sg_render_options::wireframe, black},
      {through, sg::sg_render_options::wireframe, sg::sg_render_options::projection, white},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.viewed_through << ": " << r.editor_mode << ", " << r.effect_mode);
    fx.set_parameter_value(camera_fx::virtual_camera_id_parameter, r.viewed_through, false);
    scene->sg_ui_.rendering_mode = r.editor_mode;
    fx.set_parameter_value(camera_fx::render_mode_parameter, r.effect_mode, false);
    draw();
    // At row 20 the quad's diagonals pass near columns 20 and 44, so a line splitting it into
    // triangles would not touch column 32.
    EXPECT_EQ(read_pixel(32, 20), r.inside) << "off the quad's diagonal";
    EXPECT_GT(lit_pixels(), 0) << "the quad is seen";
    EXPECT_EQ(read_pixel(2, 2), black) << "on the opaque background";
  }
  // The model library is a singleton that outlives this test, so the model is taken out again by
  // name.
  singleton<sg::model_library>::get_instance()->remove_model("camera_fx_quad");
  // The id names a primitive that exists but is no camera. The target then stays clear, unlike
  // with -1, which falls back to the editor's view.
  fx.set_parameter_value(camera_fx::virtual_camera_id_parameter, box->get_id(), false);
  draw();
  EXPECT_EQ(read_pixel(32, 32), clear) << "a primitive without a view draws nothing";
}

TEST_F(camera_fx_test, an_empty_scene_gives_a_black_picture) {
  fx.set_parameter_value(camera_fx::virtual_camera_id_parameter, camera->get_id(), false);
  fx.set_parameter_value(camera_fx::camera_resolution_parameter, 0, false);
  // The root selects what lies below it and not the root itself, so the list to draw is empty. The
  // result is still the opaque black background and not the cleared target.
  fx.set_parameter_value(camera_fx::root_primitive_parameter, box->get_id(), false);  // the box has no descendants
  for (int mode = 0; mode < 4; ++mode) {
    fx.set_parameter_value(camera_fx::render_mode_parameter, mode, false);
    draw();
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{32, 32}, std::pair{63, 63}})
      EXPECT_EQ(read_pixel(x, y), black) << "mode " << mode << " at " << x << ", " << y;
  }
}

// Devices are drawn only when asked: a second camera beside the box shows
// its frustum through the first.
TEST_F(camera_fx_test, the_camera_family_is_drawn_only_with_render_camera_projectors) {
  sg::primitive* other = scene->add_primitive("Virtual Camera", nullptr);
  ASSERT_NE(other, nullptr);
  other->set_translation({0.8, 0.0, 0.5}, true);
  fx.set_parameter_value(camera_fx::virtual_camera_id_parameter, camera->get_id(), false);
  fx.set_parameter_value(camera_fx::camera_resolution_parameter, 0, false);
  fx.set_parameter_value(camera_fx::render_mode_parameter, sg::sg_render_options::texture, false);
  draw();
  // The second camera stands 1.5 in front of the first and 0.8 to the side, about 1.07 of the half
  // view and so just beyond the right edge. Only its frustum can reach into the picture, which is
  // why lit pixels are counted instead of testing a fixed position.
  const int without = lit_pixels();
  fx.set_parameter_value(camera_fx::render_devices_parameter, 1, false);
  draw();
  EXPECT_GT(lit_pixels(), without) << "the other camera's frustum";
}

TEST_F(camera_fx_test, only_the_projection_modes_mark_the_projectors_drawn_for_new_depth_maps) {
  sg::primitive* projector = scene->add_primitive("Projector", nullptr);
  ASSERT_NE(projector, nullptr);
  fx.set_parameter_value(camera_fx::virtual_camera_id_parameter, camera->get_id(), false);
  fx.set_parameter_value(camera_fx::camera_resolution_parameter, 0, false);
  sg::sg_renderer& renderer = scene->sg_renderer_;
  struct row {
    int mode;
    std::set<int> depth_set;  // the projectors of the last update
  };
  const row rows[] = {{sg::sg_render_options::wireframe, {}},
                      {sg::sg_render_options::texture, {}},
                      {sg::sg_render_options::projection, {projector->get_id()}},
                      {sg::sg_render_options::shadows, {projector->get_id()}}};
  // The depth maps are invalidated before every row so that each mode has to answer for itself;
  // otherwise the shadows row could pass on the set the projection row left behind.
  for (const row& r : rows) {
    // The frame's own update finds nothing dirty unless the effect marked it.
    renderer.invalidate_depth_maps();
    fx.set_parameter_value(camera_fx::render_mode_parameter, r.mode, false);
    draw();
    EXPECT_EQ(renderer.get_depth_projector_ids(), r.depth_set) << "mode " << r.mode;
    EXPECT_TRUE(renderer.get_dirty_projector_ids().empty()) << "the marks are answered";
    EXPECT_FALSE(renderer.get_depth_renderer().is_update_needed());
  }
  renderer.invalidate_depth_maps();
  // The mode is still shadows from the last row, so the empty set comes from the changed root and
  // not from a mode without depth maps.
  fx.set_parameter_value(camera_fx::root_primitive_parameter, box->get_id(), false);
  draw();
  EXPECT_TRUE(renderer.get_depth_projector_ids().empty()) << "the box has no descendants: no projector in the list";
}

TEST_F(camera_fx_test, the_lens_pass_runs_only_for_a_distorting_or_shifted_lens_and_quality_remakes_both_targets) {
  fx.set_parameter_value(camera_fx::virtual_camera_id_parameter, camera->get_id(), false);
  fx.set_parameter_value(camera_fx::camera_resolution_parameter, 0, false);
  fx.set_parameter_value(camera_fx::quality_parameter, 2, false);
  // This refers to the camera's own lens and is no copy, so the setters below take effect with the
  // next draw without being passed back.
  calibration::calibration_3d_interface& lens = camera->get_current_view_control().get_calib_interface();
  struct row {
    double k1, k2, cx;
    bool pass;
  };
  // Each row sets all three values, so none is inherited from the row before. One value other than
  // zero is enough to need the pass, whatever its sign.
  const row rows[] = {{0, 0, 0, false}, {0.2, 0, 0, true}, {0, -0.1, 0, true}, {0, 0, 0.05, true}};
  for (const row& r : rows) {
    lens.set_k1(r.k1);
    lens.set_k2(r.k2);
    lens.set_shift_x(r.cx);
    draw();
    EXPECT_EQ(fx.ran_lens_pass(), r.pass) << r.k1 << " " << r.k2 << " " << r.cx;
  }
  // The lens still has the shift of 0.05 from the last row, so it would run the pass; only the
  // switch can be what stops it.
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
  // The unshifted pixel is kept in a variable because the next draw replaces the target it was
  // read from.
  const rgba straight = read_pixel(32, 32);
  lens.set_shift_x(0.6);
  draw();
  EXPECT_EQ(straight, white);
  EXPECT_NE(read_pixel(32, 32), white) << "the lens pass bends the picture";
}

TEST_F(camera_fx_test, the_combos_list_the_scene_cameras_and_root_primitives) {
  // The lists depend on the scene, so they are refreshed first; the parameters read below are
  // local copies and would not follow a later refresh.
  fx.refresh_parameter_choices();
  const fx_parameter cameras = fx.get_parameter(camera_fx::virtual_camera_id_parameter);
  // The scene holds one camera, which follows the entry for the editor's view. The root list has
  // three entries: RENDER ALL, the camera and the box.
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
  // The position in the list is not the value of the mode: the second entry has id 3, and it is
  // the id that set_parameter_value takes.
  EXPECT_EQ(fx.get_parameter(camera_fx::render_mode_parameter).combo_items[1].id, 3);
}

}  // namespace
}  // namespace oxel::media::fx
