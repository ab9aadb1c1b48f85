// What the projector output programs receive, read back from the compiled
// programs: the colour correction, an object's transform, blending and
// split, the covering projectors from the blending cache and the shadow boxes.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/log_level.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_renderer.h"
#include "oxel/singleton.h"
#include "tests/oxel/sg/scene_drawing_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::sg {
namespace {

using namespace drawing_test;
using output_matrix4 = math::matrix<4, 4, double>;
using floats = std::vector<float>;

// The tolerance is absolute, so large values must match almost exactly: neighbouring floats near
// 6400 lie about 0.0005 apart. A size mismatch leaves only this helper, before the loop could
// index past the shorter vector; the calling test goes on.
void expect_floats(const floats& got, const floats& wanted, float tolerance = 1e-5f) {
  ASSERT_EQ(got.size(), wanted.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], wanted[i], tolerance) << "value " << i;
}

// A renderer with its programs, a projector on blend channel 2 and two boxes.
class projector_output_parameters : public drawing_fixture {
 protected:
  void SetUp() override {
    drawing_fixture::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here before GL is used.
    if (HasFatalFailure()) return;
    make_target(64, 64);
    renderer.load_shaders();
    // Every check reads uniforms back from the linked programs, so nothing below means anything
    // unless they loaded.
    ASSERT_TRUE(renderer.get_shaders().projector_render_fp.is_loaded());
    singleton<model_library>::get_instance()->create_builtin_model("Cube Full", 24);
    device = dynamic_cast<projector*>(scene.add_primitive("Projector", nullptr));
    ASSERT_NE(device, nullptr);
    // The tests file their cache entries under cache[2] to match this channel.
    device->blend_channel = 2;
    first = dynamic_cast<object*>(scene.add_primitive("Cube Full", nullptr));
    second = dynamic_cast<object*>(scene.add_primitive("Cube Full", nullptr));
    ASSERT_TRUE(first != nullptr && second != nullptr);
    // The two boxes are moved along different axes, so a transform read back tells which object it
    // came from.
    first->set_translation({1.0, 0.0, 0.0}, false);
    second->set_translation({0.0, 2.0, 0.0}, false);
    view.capture_gl_matrices(output_matrix4::identity());
  }
  // Count is the number of floats to read: 4 for a vector, 16 for a matrix such as
  // object_transform.
  floats fragment(const std::string& name, int count = 4) {
    return uniform_values(renderer.get_shaders().projector_render_fp, true, name, count);
  }
  floats vertex(const std::string& name, int count = 16) {
    return uniform_values(renderer.get_shaders().projection_gl_vp, false, name, count);
  }
  // The const references let a test pass braced temporaries such as {true, 0}; they live until the
  // end of the calling statement, and their addresses are valid for just that long.
  void reference(object* o, const blending::blending_cache& cache, const blending::blending_cache_info& info,
                 const gl::texture_rectangle* texture = nullptr) {
    renderer.set_shader_reference_parameters(o, view, true, output_matrix4::identity(), texture, &cache, &info,
                                             device);
  }
  // The one number x goes into both the centre and the translation of the matrix, so it identifies
  // an entry in pov_center as well as in povs. The contrast 0.75 is expected back as the fourth
  // value of pov_center.
  static blending::blending_cache_entry pov(int id, bool z_check, double x) {
    blending::blending_cache_entry e;
    e.projector_id = id;
    e.z_check = z_check ? 1 : 0;
    e.contrast = 0.75;
    e.centre = {x, 0.5, 0.25};
    e.view_projection = output_matrix4::translation(x, 0.0, 0.0);
    return e;
  }

  sg_renderer renderer;
  scene_graph scene;
  view_control view;
  // These three point at primitives created through the scene; the fixture does not delete them,
  // and they must not be used once the scene is gone.
  projector* device = nullptr;
  object* first = nullptr;
  object* second = nullptr;
};

// Both calls go to the same programs, so the second also proves that values left by the first are
// overwritten.
TEST_F(projector_output_parameters, the_colour_correction_takes_a_projectors_brightness_and_contrast_at_the_opacity) {
  device->brightness = 0.1;
  device->contrast = 0.9;
  blending::blend_settings settings;
  settings.curve_exponent = 1.5;
  settings.gain = 0.8;
  settings.gamma = 2.0;
  settings.black_level = 0.1;
  settings.black_level_projector_count = 3.7;
  renderer.set_shader_output_parameters(nullptr, &settings, 0.5, device);
  // Brightness and contrast are scaled by the opacity: 0.1 * 0.5 = 0.05 and 0.9 * 0.5 = 0.45. The
  // projector count 3.7 arrives cut to the whole number 3.
  expect_floats(fragment("video_color_correction"), {0.05f, 0.45f, 1.0f, 3.0f});
  // The order is curve exponent, gain, inverse gamma, black level; the gamma 2.0 arrives as 1 /
  // 2.0 = 0.5.
  expect_floats(fragment("mask_color_correction"), {1.5f, 0.8f, 0.5f, 0.1f});
  // A camera is no projector; without settings the defaults.
  device->set_type(camera_type);
  const GLuint name = 3;
  const gl::texture_rectangle mask(GL_RGB8, name, 40, 30, 1);
  renderer.set_shader_output_parameters(&mask, nullptr, 0.5, device);
  expect_floats(fragment("video_color_correction"), {0.0f, 0.5f, 1.0f, 2.0f});
  expect_floats(fragment("mask_color_correction"), {1.0f, 1.0f, 1.0f / 2.2f, 0.0f});
  // The mask's size in texels, 40 x 30, is sent as it is, not as a fraction.
  expect_floats(fragment("alpha_tex_ratio", 2), {40.0f, 30.0f});
}

// One object's settings and what the programs get of them.
TEST_F(projector_output_parameters, an_object_sends_its_transform_blending_and_split_mode) {
  struct row {
    const char* name;
    std::function<void(object&)> set_up;
    floats projection_params;  // use_blend, blocker, tex_repeat, split mode
  };
  // The two UV quads bracket the tolerance on the height: a deviation of 0.000001 still counts as
  // a full picture, one of 0.0001 gives split mode 2. The splitting flag alone leaves the mode at
  // 0; mode 1 needs the menu entry as well.
  const std::vector<row> rows = {
      {"plain", [](object&) {}, {1, 0, 0, 0}},
      {"not for blending", [](object& o) { o.blend_mode = blending_not_for_blending; }, {0, 0, 0, 0}},
      {"ignoring blending", [](object& o) { o.ignore_blending = true; }, {0, 0, 0, 0}},
      {"a blocker", [](object& o) { o.blend_mode = blending_blocker; }, {0, 1, 0, 0}},
      {"a shadow projection", [](object& o) { o.blend_mode = blending_shadow_projection; }, {1, 0, 0, 0}},
      {"repeating", [](object& o) { o.tex_repeat = true; }, {1, 0, 1, 0}},
      {"a UV quad 1.000001 high", [](object& o) { o.set_csbbm(math::quad::from_origin_size({0, 0}, {1, 1.000001})); },
       {1, 0, 0, 0}},
      {"a UV quad 1.0001 high", [](object& o) { o.set_csbbm(math::quad::from_origin_size({0, 0}, {1, 1.0001})); },
       {1, 0, 0, 2}},
      {"splitting", [](object& o) { o.splitting = true; }, {1, 0, 0, 0}},
      {"splitting with the menu entry",
       [](object& o) {
         o.splitting = true;
         // Menu states are static and outlive the object, which is why they are reset before each
         // row and once more after the loop.
         config_singleton::set_static_menu_state(42, true);
       },
       {1, 0, 0, 1}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    config_singleton::reset_static_menu_states();
    // A new object for each row keeps one row's settings from leaking into the next.
    auto* o = dynamic_cast<object*>(scene.add_primitive("Cube Full", nullptr));
    ASSERT_NE(o, nullptr);
    r.set_up(*o);
    renderer.set_shader_object_parameters(o, true, output_matrix4::identity());
    expect_floats(fragment("projection_params"), r.projection_params);
  }
  config_singleton::reset_static_menu_states();
  // Origin and size are chosen so that their order shows: split_params carries the size (0.5,
  // 0.25) first and the origin (0.25, 0.5) after it.
  first->set_csbbm(math::quad::from_origin_size({0.25, 0.5}, {0.5, 0.25}));
  first->convergence = 0.7;
  first->blending_threshold = 0.2;
  first->normal_invert = true;
  first->set_opacity(0.5, false);
  // Blending is switched off first, so that finding it enabled afterwards can only be the work of
  // the call.
  glDisable(GL_BLEND);
  renderer.set_shader_object_parameters(first, true, output_matrix4::translation(0.0, 0.0, 3.0));
  expect_floats(fragment("split_params"), {0.5f, 0.25f, 0.25f, 0.5f});
  // The opacity comes first, the convergence second and the blending threshold last; normal_invert
  // is the second value of blend_params_2.
  expect_floats(fragment("blend_params"), {0.5f, 0.7f, 0.0f, 0.2f});
  expect_floats(fragment("blend_params_2"), {0.0f, 1.0f, 0.0f, 0.0f});
  EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "a translucent object blends";
  // The world matrix times the object matrix: the translation (1, 0, 3), GL order.
  const floats transform = vertex("obj_transform");
  expect_floats({transform[12], transform[13], transform[14]}, {1.0f, 0.0f, 3.0f});
  const floats same = fragment("object_transform", 16);
  expect_floats({same[12], same[13], same[14]}, {1.0f, 0.0f, 3.0f});
  // GL state belongs to the context rather than to the object, so it is put back by hand.
  glDisable(GL_BLEND);
}

// The covering projectors of an object on the projector's channel; an object
// without them gets everything else, its own transform included.
TEST_F(projector_output_parameters, the_blending_cache_gives_the_covering_projectors_or_the_mask) {
  const gl::texture_rectangle content(GL_RGB8, 4, 1920, 1080, 1);
  first->set_texture(content, math::quad::make_unit());
  second->set_texture(content, math::quad::make_unit());
  blending::blending_cache cache;
  // The cache is keyed by channel, then by object id. The device's own entry stands second, behind
  // that of projector 77, so index 1 in the checks below is the device's.
  cache[2][first->get_id()] = {pov(77, true, 0.5), pov(device->get_id(), true, -0.5)};
  // An empty list on the device's channel must count as not covered, even though channel 5 holds
  // an entry for the same object.
  cache[2][second->get_id()] = {};
  cache[5][second->get_id()] = {pov(77, false, 0.5)};  // another channel
  const blending::blending_cache_info info{true, 0};

  reference(first, cache, info);
  // The third value is the number of covering projectors, here 2.
  expect_floats(fragment("blend_params_3"), {1.0f, 1.0f, 2.0f, 1.0f});
  expect_floats(fragment("pov_center[1]"), {-0.5f, 0.5f, 0.25f, 0.75f});
  EXPECT_FLOAT_EQ(fragment("povs[1]", 16)[12], -0.5f);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << "every projector checks depth";

  // Uniforms keep their values between calls, so the second object has to clear what the first one
  // set, not merely skip it.
  reference(second, cache, info);
  expect_floats(fragment("blend_params_3"), {0.0f, 0.0f, 0.0f, 0.0f});
  const floats transform = vertex("obj_transform");
  // Its own place, not the first object's.
  expect_floats({transform[12], transform[13], transform[14]}, {0.0f, 2.0f, 0.0f});

  // An object without content is found only by the blending kind 7.
  first->set_texture(gl::texture_rectangle(), math::quad::make_unit());
  reference(first, cache, info);
  EXPECT_FLOAT_EQ(fragment("blend_params_3")[1], 0.0f);
  // The cache and the object are the same as in the call before; only the kind changes from 0 to
  // 7, and the object's entries are found again.
  reference(first, cache, {true, 7});
  EXPECT_FLOAT_EQ(fragment("blend_params_3")[1], 1.0f);
  glDisable(GL_DEPTH_TEST);
}

// The content is handed over as an argument here and the cache is empty, so the split values do
// not depend on any covering projector.
TEST_F(projector_output_parameters, a_split_object_takes_its_coverage_box_in_whole_texture_widths) {
  const gl::texture_rectangle content(GL_RGB8, 4, 1920, 1080, 1);
  first->splitting = true;
  first->coverage_bbox = math::quad::from_origin_size({0.0, 0.25}, {0.3, 0.5});
  reference(first, {}, {true, 0}, &content);
  // 1920 / 0.3 = 6400 and 1080 / 0.5 = 2160, the origin 0 and 540.
  expect_floats(fragment("split_params"), {6400.0f, 2160.0f, 0.0f, 540.0f});
  expect_floats(fragment("video_tex_ratio", 2), {1920.0f, 1080.0f});
}

TEST_F(projector_output_parameters, counts_beyond_the_programs_arrays_are_cut_with_one_warning) {
  oxel::test::log_capture log;
  blending::blending_cache cache;
  // Forty entries exceed the 32 that the program takes.
  for (int i = 0; i < 40; ++i) cache[2][first->get_id()].push_back(pov(100 + i, false, 0.01 * i));
  const gl::texture_rectangle content(GL_RGB8, 4, 64, 64, 1);
  first->set_texture(content, math::quad::make_unit());
  // The second pass exceeds the limit again, which shows that the warning is not repeated with
  // every frame.
  for (int frame = 0; frame < 2; ++frame) reference(first, cache, {true, 0});
  EXPECT_FLOAT_EQ(fragment("blend_params_3")[2], 32.0f);
  EXPECT_EQ(log.count(WARNING, "object " + std::to_string(first->get_id())), 1);

  std::vector<primitive*> shadows;
  for (int i = 0; i < 6; ++i) {
    auto* o = dynamic_cast<object*>(scene.add_primitive("Cube Full", nullptr));
    // Both shadow kinds alternate, so they share one limit of four boxes; the fifth object,
    // shadows[4], is the one the warning names.
    o->blend_mode = i % 2 == 0 ? blending_shadow_projection : blending_shadow_blocker;
    shadows.push_back(o);
  }
  for (int frame = 0; frame < 2; ++frame) renderer.set_shader_shadow_boxes(shadows);
  EXPECT_FLOAT_EQ(fragment("bbox_shadows_params")[0], 4.0f);
  EXPECT_EQ(log.count(WARNING, "object " + std::to_string(shadows[4]->get_id())), 1) << "the first one left out";
}

TEST_F(projector_output_parameters, two_shadow_boxes_send_sixteen_corners) {
  first->blend_mode = blending_shadow_projection;
  second->blend_mode = blending_shadow_blocker;
  auto* hidden = dynamic_cast<object*>(scene.add_primitive("Cube Full", nullptr));
  hidden->blend_mode = blending_shadow_blocker;
  hidden->set_opacity(0.0, false);
  // Of the five entries two count: the null pointer, the box with opacity 0 and the projector are
  // passed over without leaving a gap in the corner array.
  renderer.set_shader_shadow_boxes({first, nullptr, second, hidden, device});
  expect_floats(fragment("bbox_shadows_params"), {2.0f, 0.0f, 0.0f, 0.0f});
  // Each box's corners about its centre, w = 1: the second box at (0, 2, 0).
  const vector3 low = second->get_model_bbox_min(true);
  const vector3 high = second->get_model_bbox_max(true);
  float sum_y = 0.0f;
  // A box takes eight corners, so the second one fills 8 to 15. Four of them lie at the low y and
  // four at the high y, which makes their mean the middle of the box.
  for (int k = 8; k < 16; ++k) {
    const floats corner = fragment("bbox_shadows[" + std::to_string(k) + "]");
    EXPECT_FLOAT_EQ(corner[3], 1.0f);
    sum_y += corner[1];
  }
  EXPECT_NEAR(sum_y / 8.0f, (low.y() + high.y()) / 2.0, 1e-5);
  // The corners run from the minimum, first in the block, to the maximum, last in it.
  EXPECT_NEAR(fragment("bbox_shadows[15]")[1], high.y(), 1e-5);
  EXPECT_NEAR(fragment("bbox_shadows[8]")[1], low.y(), 1e-5);
}

TEST_F(projector_output_parameters, a_missing_cache_or_projector_is_reported_and_sets_nothing) {
  const blending::blending_cache_info info{true, 0};
  const oxel::test::expect_assertions reported;
  oxel::test::log_capture log;
  renderer.set_shader_reference_parameters(first, view, true, output_matrix4::identity(), nullptr, nullptr, &info,
                                           device);
  const blending::blending_cache cache;
  // This time the cache is present, though empty, and only the projector is null, so each call can
  // account for just one of the two messages counted below.
  renderer.set_shader_reference_parameters(first, view, true, output_matrix4::identity(), nullptr, &cache, &info,
                                           nullptr);
  EXPECT_EQ(log.count(ERROR, "blending_cache != 0"), 1);
  EXPECT_EQ(log.count(ERROR, "projector_p != 0"), 1);
}

}  // namespace
}  // namespace oxel::sg
