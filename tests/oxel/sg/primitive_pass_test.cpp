// The renderer's wireframe and texture frames read back as pixels: the role
// colours in Calibration, blockers, the zoomed-out view, a projector
// output's rotation and mirror, lighting surfaces, and the manipulators and
// calibration tools drawn over the scene.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "oxel/sg/model_library.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_renderer.h"
#include "oxel/singleton.h"
#include "tests/oxel/sg/scene_drawing_support.h"

namespace oxel::sg {
namespace {

using namespace drawing_test;
using pass_matrix4 = math::matrix<4, 4, double>;

// A unit plane at the origin facing +z, seen by a 53 degree view from just
// over 1 in front of it: the plane fills the target.
class primitive_pass : public drawing_fixture {
 protected:
  void SetUp() override {
    drawing_fixture::SetUp();
    if (HasFatalFailure()) return;
    make_target(64, 64);
    singleton<model_library>::get_instance()->create_builtin_model("Plane", 27);
    singleton<model_library>::get_instance()->create_builtin_model("Cube Full", 24);
    plane = dynamic_cast<object*>(scene.add_primitive("Plane", nullptr));
    ASSERT_NE(plane, nullptr);
    view.set_position({0.0, 0.0, 0.5 / std::tan(26.5 * 3.14159265358979323846 / 180.0)});
    view.aim_at({0.0, 0.0, 0.0});
    view.view_fovy = 53.0;
    options.rendering_mode = sg_render_options::texture;
    options.background_color = {0.5, 0.5, 0.5, 1.0};
    options.default_color = {1.0, 1.0, 1.0, 1.0};
  }
  void render(const std::vector<primitive*>& list, primitive* selected = nullptr, primitive* display = nullptr,
              const blending::blending_cache* cache = nullptr, const blending::blending_cache_info* info = nullptr) {
    // As every caller does each frame.
    glClear(GL_DEPTH_BUFFER_BIT);
    scene.sg_renderer_.render_primitives(list, scene.primary_manipulator_, scene.secondary_manipulator_, selected,
                                         display, pass_matrix4::identity(), view, options, nullptr, nullptr, cache,
                                         info);
  }
  projector* add_projector() {
    auto* device = dynamic_cast<projector*>(scene.add_primitive("Projector", nullptr));
    EXPECT_NE(device, nullptr);
    return device;
  }

  scene_graph scene;
  object* plane = nullptr;
  view_control view;
  sg_render_options options;
};

bool is_grey_background(const rgba& p) { return near_level(p[0], 128, 2) && near_level(p[2], 128, 2); }

// In Calibration the calibration projector's view says what a primitive is
// to it: referenced and visible, referenced only, visible only, neither.
TEST_F(primitive_pass, in_calibration_the_projectors_references_and_visibility_give_the_colour) {
  projector* device = add_projector();
  options.task_mode = sg_render_options::calibration;
  options.selected_color = {1.0, 0.0, 0.0, 1.0};
  options.reference_color = {0.0, 1.0, 0.0, 1.0};
  options.visible_color = {0.0, 0.0, 1.0, 1.0};
  options.default_color = {1.0, 1.0, 0.0, 1.0};
  struct row {
    bool referenced, visible;
    bool (*colour)(const rgba&);
  };
  for (const row& r : {row{true, true, is_red}, row{true, false, is_green}, row{false, true, is_blue},
                       row{false, false, is_yellow}}) {
    SCOPED_TRACE(testing::Message() << "referenced " << r.referenced << " visible " << r.visible);
    view_control& seen = device->get_current_view_control();
    seen.set_prim_ref_id(r.referenced ? plane->get_id() : -1);
    seen.get_visibility_list().clear();
    if (r.visible) seen.add_visibility_id(plane->get_id());
    render({plane}, nullptr, device);
    EXPECT_TRUE(r.colour(at(read_all(), 32, 32)));
  }
}

TEST_F(primitive_pass, a_blocker_is_red_lines_in_wireframe_modeling_and_filled_black_in_texture_mode) {
  plane->blend_mode = blending_blocker;
  options.rendering_mode = sg_render_options::wireframe;
  render({plane});
  std::vector<rgba> pixels = read_all();
  EXPECT_GT(count(pixels, is_red), 20);
  EXPECT_EQ(count(pixels, [](const rgba& p) { return p[0] < 64 && p[1] < 64 && p[2] < 64; }), 0);
  EXPECT_TRUE(near(pixels, 34, 31, 3, is_grey_background)) << "lines only";
  options.rendering_mode = sg_render_options::texture;
  render({plane});
  pixels = read_all();
  EXPECT_EQ(count(pixels, is_red), 0);
  EXPECT_EQ(at(pixels, 32, 32), (rgba{0, 0, 0, 255}));
  EXPECT_EQ(at(pixels, 5, 60), (rgba{0, 0, 0, 255}));
}

// At view scale 0.5 the scene shrinks to the middle half of the target,
// framed in yellow.
TEST_F(primitive_pass, a_view_scale_of_one_half_draws_the_scene_half_size_in_a_yellow_frame) {
  plane->set_scale({0.5, 0.5, 1.0}, false);  // 16 to 48 at full size
  render({plane});
  std::vector<rgba> pixels = read_all();
  EXPECT_TRUE(is_white(at(pixels, 20, 32)));
  EXPECT_EQ(count(pixels, is_yellow), 0);
  options.view_scale = 0.5;
  render({plane});
  pixels = read_all();
  EXPECT_TRUE(is_grey_background(at(pixels, 20, 32)));
  EXPECT_TRUE(is_white(at(pixels, 32, 32)));
  EXPECT_TRUE(is_white(at(pixels, 25, 38)));
  for (const auto& [x, y] : {std::pair{16, 32}, std::pair{48, 32}, std::pair{32, 16}, std::pair{32, 48}})
    EXPECT_TRUE(near(pixels, x, y, 1, is_yellow)) << x << ", " << y;
  EXPECT_FALSE(near(pixels, 8, 32, 2, is_yellow));
}

// A projector's output turns its picture by the rotation, then mirrors it:
// the plane shows a texture red, green, blue and white at its top left, top
// right, bottom left and bottom right.
TEST_F(primitive_pass, a_projector_output_mirrors_after_the_rotation) {
  const std::uint8_t texels[] = {0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255};
  gl::texture_rectangle content;
  content.create(2, 2, texels, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  plane->set_texture(content, math::quad::make_unit());
  projector* device = add_projector();
  const blending::blending_cache cache;
  const blending::blending_cache_info info;
  options.projector_output = true;
  struct row {
    int rotation, flip;
    std::array<bool (*)(const rgba&), 4> corners;  // top left, top right, bottom left, bottom right
  };
  const row rows[] = {
      {0, 0, {is_red, is_green, is_blue, is_white}},
      {0, 4, {is_green, is_red, is_white, is_blue}},
      {1, 0, {is_green, is_white, is_red, is_blue}},
      {1, 4, {is_white, is_green, is_blue, is_red}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "rotation " << r.rotation << " flip " << r.flip);
    options.view_rotation = r.rotation;
    options.view_flip = r.flip;
    render({plane}, nullptr, device, &cache, &info);
    const std::vector<rgba> pixels = read_all();
    EXPECT_TRUE(r.corners[0](at(pixels, 16, 48)));
    EXPECT_TRUE(r.corners[1](at(pixels, 48, 48)));
    EXPECT_TRUE(r.corners[2](at(pixels, 16, 16)));
    EXPECT_TRUE(r.corners[3](at(pixels, 48, 16)));
  }
}

// A lighting surface is placed through the view's camera-to-world matrix:
// it stays in front of the view wherever the view goes; another object
// stays where it is.
TEST_F(primitive_pass, a_lighting_surface_follows_the_camera) {
  plane->set_translation({0.0, 0.0, -1.0}, false);
  for (const std::uint32_t mode : {display_lighting_surface, display_projection_surface}) {
    SCOPED_TRACE(mode);
    plane->display_mode = mode;
    for (const double x : {0.0, 1.5}) {
      view.set_position({x, 0.0, 2.0});
      render({plane});
      const bool centred = mode == display_lighting_surface || x == 0.0;
      EXPECT_EQ(is_white(at(read_all(), 32, 32)), centred) << "view at x " << x;
    }
  }
}

// The gizmo of the selected primitive and the 2D tools of the calibration
// display are drawn over the scene when asked.
TEST_F(primitive_pass, the_manipulator_and_calibration_tools_are_drawn_over_the_scene) {
  options.rendering_mode = sg_render_options::wireframe;
  options.background_color = {0.0, 0.0, 0.0, 1.0};
  options.manipulator_mode = object_manipulator::translate_mode;
  plane->set_scale({0.2, 0.2, 1.0}, false);
  render({plane}, plane);
  EXPECT_EQ(count(read_all(), is_red), 0) << "no gizmo unless asked";
  options.show_manipulator = true;
  render({plane}, plane);
  EXPECT_GT(count(read_all(), is_red), 10) << "the x axis";

  projector* device = add_projector();
  device->get_current_view_control().set_prim_ref_id(plane->get_id());
  options.show_manipulator = false;
  options.show_calibration_tools = true;
  options.view_scale = 0.5;
  render({plane}, nullptr, device);
  // The tools' frame shows the image's edge, with the view's own frame.
  const std::vector<rgba> pixels = read_all();
  EXPECT_TRUE(near(pixels, 16, 24, 1, is_white));
}

}  // namespace
}  // namespace oxel::sg
