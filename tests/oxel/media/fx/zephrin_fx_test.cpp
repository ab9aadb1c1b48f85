/*
 * Renders a scene's model with the effect, textured by an input picture or baked into the model's
 * texture space through a virtual camera, and checks single pixels of the result. The effect finds
 * the scene through the light_fx_factory singleton, which the fixture points at its own scene in
 * SetUp and clears in TearDown. Models and cameras are named by primitive id, so tests can pass
 * missing or unsuitable ids to reach the fallbacks. Further tests cover the combos, the panel,
 * dragging in the view and the saved record, and show that parameters and members are separate
 * copies that are brought together at certain calls.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/zephrin_fx.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"

namespace oxel::media::fx {
namespace {

using gl::test::read_pixel;
using gl::test::rgba;

constexpr int size = 64;
constexpr int base = 5000;

// A scene of one virtual camera at (0, 0, 2) looking at the origin and a
// unit box there, held by the factory; a flat-coloured input.
class zephrin_fx_test : public test::time_fx_test {
 protected:
  void SetUp() override {
    time_fx_test::SetUp();
    // A fatal failure in the base only returns from the base's own SetUp, so it has to be asked
    // for here before more is built on it. TearDown still runs afterwards and finds empty
    // pointers, which reset accepts.
    if (HasFatalFailure()) return;
    // The boxes are made from this named model, so it is created before the first add_primitive
    // that asks for it.
    singleton<sg::model_library>::get_instance()->create_builtin_model("Cube Full", 24);
    scene = std::make_unique<sg::scene_graph>();
    camera_id = scene->add_primitive("Virtual Camera", nullptr)->get_id();
    box_id = scene->add_primitive("Cube Full", nullptr)->get_id();
    // The factory gets a plain pointer; the fixture keeps the ownership.
    singleton<light_fx_factory>::get_instance()->scene = scene.get();
    // 0.2, 0.6 and 0.8 read back as 51, 153 and 204 in eight bits, the colour the tests look for
    // on the box.
    input = std::make_unique<test::rect_texture>(4, 4, test::flat(4, 4, {0.2f, 0.6f, 0.8f, 1.0f}));
  }
  void TearDown() override {
    // Cleared before the scene is destroyed, so the singleton is not left pointing at a dead
    // scene. The target and the input hold GL objects and go before the base's teardown.
    singleton<light_fx_factory>::get_instance()->scene = nullptr;
    target.reset();
    input.reset();
    scene.reset();
    time_fx_test::TearDown();
  }
  // The target is held in a member, so it outlives this call and the test can read its pixels. The
  // assertion ends only this helper, not the calling test.
  void draw(zephrin_fx& fx) {
    target.reset();
    target = std::make_unique<gl::test::offscreen_target>(size, size);
    ASSERT_TRUE(target->complete());
    // This grey reads back as 128 and differs from both opaque and transparent black, so a pixel
    // the effect left alone can be told from one it cleared.
    glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    feed(fx, *input, 4, 4);
    fx.process(size, size);
  }

  std::unique_ptr<sg::scene_graph> scene;
  std::int32_t camera_id = -1;
  std::int32_t box_id = -1;
  std::unique_ptr<test::rect_texture> input;
  std::unique_ptr<gl::test::offscreen_target> target;
};

TEST_F(zephrin_fx_test, a_plain_object_as_camera_draws_the_model_through_the_preview) {
  zephrin_fx fx;
  fx.set_current_model(box_id);
  fx.set_virtual_camera(box_id);  // not of the camera family
  draw(fx);
  EXPECT_EQ(read_pixel(32, 32), (rgba{51, 153, 204, 255})) << "the box in the input's colour";
  EXPECT_EQ(read_pixel(2, 32), (rgba{0, 0, 0, 255})) << "opaque black around it";
  EXPECT_DOUBLE_EQ(fx.aspect, 1.0);
  // The same object switches from the preview to a real camera, so state left over from the first
  // frame would show in the second.
  fx.set_virtual_camera(camera_id);
  draw(fx);
  EXPECT_EQ(read_pixel(32, 32), (rgba{51, 153, 204, 255})) << "through the camera, which faces the box too";
}

TEST_F(zephrin_fx_test, the_background_choice_sets_the_clear_and_the_blend) {
  struct row {
    bool background_as_alpha;
    rgba cleared;
    GLint destination;
  };
  // Opaque black goes with GL_ONE and GL_ZERO, so the picture covers what lies beneath.
  // Transparent black goes with GL_ONE_MINUS_SRC_ALPHA, so where alpha is 0 the destination is
  // kept whole. The source factor GL_ONE takes the colours as they are, without weighing them by
  // alpha again.
  const row rows[] = {
      {false, {0, 0, 0, 255}, GL_ZERO},  // the texels replace the target
      {true, {0, 0, 0, 0}, GL_ONE_MINUS_SRC_ALPHA},
  };
  for (const row& r : rows) {
    zephrin_fx fx;
    fx.set_current_model(9999);  // no such model: only the clear
    fx.background_as_alpha = r.background_as_alpha;
    draw(fx);
    EXPECT_EQ(read_pixel(32, 32), r.cleared) << "background_as_alpha " << r.background_as_alpha;
    // The blend factors are read after process has returned, so the check is on the state the
    // effect leaves behind.
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_EQ(source, GL_ONE);
    EXPECT_EQ(destination, r.destination) << "background_as_alpha " << r.background_as_alpha;
  }
}

TEST_F(zephrin_fx_test, without_an_input_nothing_is_drawn_and_without_a_scene_the_target_is_only_cleared) {
  zephrin_fx fx;
  fx.set_current_model(box_id);
  fx.set_virtual_camera(camera_id);
  // Both ids exist in the fixture's scene, but with the factory's pointer null there is nothing to
  // look them up in. The input is still fed, so the effect gets as far as its clear.
  singleton<light_fx_factory>::get_instance()->scene = nullptr;
  draw(fx);
  EXPECT_EQ(read_pixel(32, 32), (rgba{0, 0, 0, 255}));
  singleton<light_fx_factory>::get_instance()->scene = scene.get();
  // The helper draw would feed an input, so its other steps are repeated here without that one.
  zephrin_fx no_input;
  target.reset();
  target = std::make_unique<gl::test::offscreen_target>(size, size);
  glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
  glClear(GL_COLOR_BUFFER_BIT);
  no_input.process(size, size);
  EXPECT_EQ(read_pixel(32, 32), (rgba{128, 128, 128, 128}));
}

// A unit plane at the origin facing the camera at (0, 0, 2), baked into its
// texture space (the whole target) by the camera's projection mode.
TEST_F(zephrin_fx_test, baking_maps_each_texel_by_the_cameras_projection_mode) {
  singleton<sg::model_library>::get_instance()->create_builtin_model("Plane", 27);
  const std::int32_t plane_id = scene->add_primitive("Plane", nullptr)->get_id();
  // The view control belongs to the camera type, so the primitive is cast down; the cast gives
  // null for another kind of primitive.
  auto* camera = dynamic_cast<sg::virtual_camera*>(scene->get_primitive(camera_id));
  ASSERT_NE(camera, nullptr);
  // 12 x 4: the left quarter red, the rest blue, with the cube map's -z
  // cell (the middle third of the upper half) green.
  std::vector<test::rgba_f> cells;
  // Row 0 is the bottom row, so y >= 2 is the upper half, and columns 4 to 7 are its middle third.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 12; ++x)
      cells.push_back(y >= 2 && x >= 4 && x < 8 ? test::rgba_f{0, 1, 0, 1}
                      : x < 3                   ? test::rgba_f{1, 0, 0, 1}
                                                : test::rgba_f{0, 0, 1, 1});
  input = std::make_unique<test::rect_texture>(12, 4, cells);
  struct row {
    int projection_mode;
    int x, y;  // the texel of the plane's point (x / 64 - 0.5, y / 64 - 0.5)
    rgba expected;
  };
  // Texel (16, 24) is the plane's point (-0.25, -0.125) and (32, 16) is (0, -0.25). Each is read
  // in two modes with different results, so a mode that is ignored cannot pass. For the sphere,
  // 0.23 * 12 = 2.76 falls in column 2, the last red one.
  const row rows[] = {
      {0, 16, 24, {0, 0, 255, 255}},  // perspective: left of and below the centre, in the blue
      {3, 16, 24, {255, 0, 0, 255}},  // spherical: longitude 0.23, the red quarter
      {4, 32, 16, {0, 255, 0, 255}},  // cube map: the -z face, mirrored upwards
      {0, 32, 16, {0, 0, 255, 255}},  // perspective sees that point below the centre
  };
  // A bake of the plane through the camera in that mode.
  const auto bake = [&](int projection_mode, bool use_shadows) {
    // Each bake makes a new effect, so nothing held in an effect object carries over from one row
    // to the next.
    zephrin_fx fx;
    fx.set_current_model(plane_id);
    fx.set_virtual_camera(camera_id);
    fx.set_zephrin_rendering(true);
    fx.set_world_transform(true);
    fx.set_use_shadows(use_shadows);
    // The mode belongs to the camera, not to the effect, and stays in force after the bake until
    // it is set again.
    camera->get_current_view_control().projection_mode = projection_mode;
    target.reset();
    target = std::make_unique<gl::test::offscreen_target>(size, size);
    ASSERT_TRUE(target->complete());
    feed(fx, *input, 12, 4);
    fx.process(size, size);
  };
  for (const row& r : rows) {
    bake(r.projection_mode, false);
    EXPECT_EQ(read_pixel(r.x, r.y), r.expected) << "projection mode " << r.projection_mode << " at " << r.x << ", "
                                                << r.y;
  }
  // The camera's depth map: one slice, every depth 0, so that every point
  // lies behind it.
  scene->sg_renderer_.get_depth_maps()[camera_id].layer = 0;
  const std::vector<float> depths(4 * 4, 0.0f);
  scene->sg_renderer_.get_depth_renderer().get_depth_tex().create_3d(4, 4, 1, depths.data(), GL_RED, GL_R32F,
                                                                     GL_FLOAT);
  struct shadow_row {
    bool use_shadows;
    int projection_mode;
    rgba expected;
  };
  // Texel (32, 40) is the point (0, 0.125), just above the centre, which the perspective and the
  // planar mode both see in the green cell. A shadowed texel reads as transparent black. The
  // planar row follows the shadowed one, so a depth map still in use from that draw would show
  // there.
  const shadow_row shadow_rows[] = {
      {false, 0, {0, 255, 0, 255}},  // shadows off
      {true, 0, {0, 0, 0, 0}},       // perspective: shadowed by the depth map
      {true, 1, {0, 255, 0, 255}},   // planar: no shadows, nor the last draw's
  };
  for (const shadow_row& r : shadow_rows) {
    bake(r.projection_mode, r.use_shadows);
    EXPECT_EQ(read_pixel(32, 40), r.expected) << "use_shadows " << r.use_shadows << ", mode " << r.projection_mode;
    // The loop does not empty the set of dirty ids, so the row without shadows has to come first
    // to find the camera absent.
    EXPECT_EQ(scene->sg_renderer_.get_dirty_projector_ids().count(camera_id), r.use_shadows ? 1u : 0u)
        << "the camera's depth map is refreshed for shadows";
  }

  zephrin_fx fx;
  fx.set_current_model(box_id + 1000);
  fx.set_virtual_camera(camera_id);
  fx.set_zephrin_rendering(true);
  draw(fx);
  EXPECT_EQ(read_pixel(32, 32), (rgba{0, 0, 0, 255})) << "a model that is missing: the cleared target";
}

TEST_F(zephrin_fx_test, a_setter_changes_only_its_member) {
  zephrin_fx fx;
  fx.set_parameter_value(zephrin_fx::virtual_camera_id, 3, true);
  fx.set_virtual_camera(7);
  EXPECT_EQ(fx.virtual_camera, 7);
  EXPECT_EQ(fx.get_parameter(zephrin_fx::virtual_camera_id).value, 3);
  // Copies the parameters to the members, so the 7 gives way to the parameter's 3. A value set
  // through the setter alone lasts only until this call; set_parameter_value changes the parameter
  // as well.
  fx.apply_parameters();
  EXPECT_EQ(fx.virtual_camera, 3);
}

TEST_F(zephrin_fx_test, the_combos_list_the_geometry_and_the_cameras_and_refill_when_the_scene_grows) {
  zephrin_fx fx;
  fx.refresh_parameter_choices();
  // The scene holds one box and one camera, and each combo lists its own kind only. The item ids
  // are the primitives' ids, so a chosen item can be used directly as the model or the camera.
  ASSERT_EQ(fx.get_parameter(zephrin_fx::current_model_id).combo_items.size(), 1u);
  EXPECT_EQ(fx.get_parameter(zephrin_fx::current_model_id).combo_items[0].id, box_id);
  ASSERT_EQ(fx.get_parameter(zephrin_fx::virtual_camera_id).combo_items.size(), 1u);
  EXPECT_EQ(fx.get_parameter(zephrin_fx::virtual_camera_id).combo_items[0].id, camera_id);
  const std::int32_t second = scene->add_primitive("Cube Full", nullptr)->get_id();
  // The list is a snapshot of the scene, so it is filled again here before the second box is
  // looked for. The new box comes after the older one.
  fx.refresh_parameter_choices();
  ASSERT_EQ(fx.get_parameter(zephrin_fx::current_model_id).combo_items.size(), 2u);
  EXPECT_EQ(fx.get_parameter(zephrin_fx::current_model_id).combo_items[1].id, second);
}

TEST_F(zephrin_fx_test, the_panel_lists_the_scene_and_a_new_model_refills_its_combo) {
  singleton<oglui::oglui_interface>::destroy_instance();
  zephrin_fx fx;
  fx.set_ui_id_base(base);
  fx.set_current_model(box_id);
  oglui::widget panel{"panel", 1, true, false, true};
  // Looks the combo up afresh at each call, since a rebuilt panel may have replaced its widgets
  // and a kept pointer could dangle.
  const auto combo = [&](int id) {
    return dynamic_cast<oglui::combo*>(panel.find_item(base + id, oglui::type_combo));
  };
  fx.build_panel(panel, false);
  ASSERT_NE(combo(zephrin_fx::current_model_id), nullptr);
  EXPECT_EQ(combo(zephrin_fx::current_model_id)->get_item_count(), 1);
  EXPECT_EQ(combo(zephrin_fx::current_model_id)->get_selected_id(), box_id);
  EXPECT_EQ(combo(zephrin_fx::virtual_camera_id)->get_item_count(), 1);
  // Building again over the same panel must not add a second window or a second set of items.
  fx.build_panel(panel, true);
  EXPECT_EQ(panel.get_items().size(), 1u) << "one panel window";
  EXPECT_EQ(combo(zephrin_fx::current_model_id)->get_item_count(), 1);
  scene->add_primitive("Cube Full", nullptr);
  fx.build_panel(panel, false);
  EXPECT_EQ(combo(zephrin_fx::current_model_id)->get_item_count(), 2);
  // The refill keeps the chosen model although the list around it has grown.
  EXPECT_EQ(combo(zephrin_fx::current_model_id)->get_selected_id(), box_id);
  singleton<oglui::oglui_interface>::destroy_instance();
}

class zephrin_drag_test : public ::testing::Test {
 protected:
  void SetUp() override {
    singleton<oglui::oglui_interface>::destroy_instance();
    fx.set_ui_id_base(base);
    // The application's handler hands the effect's slider events back to it.
    singleton<oglui::oglui_interface>::get_instance()->set_event_callback([this](oglui::event& e) {
      std::vector<fx_parameter*> changed;
      return fx.on_panel_event(e, changed);
    });
  }
  // The callback holds this, so the interface is dropped here, while the fixture and its effect
  // are still alive.
  void TearDown() override { singleton<oglui::oglui_interface>::destroy_instance(); }
  // Each event reports a view 200 wide and 100 high. State 0 is a press and 3 a drag. Button 0
  // turns the model, button 2 shifts it in x and y, and button 1 changes the third translation.
  bool pointer(int x, int y, int state, int button, int item = base + zephrin_fx::view_id) {
    return fx.on_view_mouse_event(oglui::mouse_event(x, y, 200, 100, button, state, item, "", false, false, false));
  }
  zephrin_fx fx;
};

TEST_F(zephrin_drag_test, dragging_turns_and_moves_the_model_by_view_sizes) {
  ASSERT_TRUE(pointer(100, 20, 0, 0));
  // The pointer goes 50 pixels right and 50 down: 50 / 100 = 0.5 for the first rotation and 50 /
  // 200 = 0.25 for the second. Movement is measured from the last position, so a drag starts with
  // a press that sets it.
  ASSERT_TRUE(pointer(150, 70, 3, 0));
  EXPECT_DOUBLE_EQ(fx.get_parameter(zephrin_fx::first_rotation_id).value, 0.5) << "half the height";
  EXPECT_DOUBLE_EQ(fx.get_parameter(zephrin_fx::first_rotation_id + 1).value, 0.25) << "a quarter of the width";
  EXPECT_DOUBLE_EQ(fx.rotation[0], 0.5) << "applied through the panel path";
  ASSERT_TRUE(pointer(150, 70, 0, 2));
  // 20 pixels right give 20 / 200 = 0.1. 10 pixels down give -10 / 100 = -0.1, since the pointer's
  // y grows downwards and the translation's upwards.
  ASSERT_TRUE(pointer(170, 80, 3, 2));
  EXPECT_DOUBLE_EQ(fx.get_parameter(zephrin_fx::first_translation_id).value, 0.1);
  EXPECT_DOUBLE_EQ(fx.get_parameter(zephrin_fx::first_translation_id + 1).value, -0.1);
  ASSERT_TRUE(pointer(170, 80, 0, 1));
  ASSERT_TRUE(pointer(170, 30, 3, 1));
  EXPECT_DOUBLE_EQ(fx.get_parameter(zephrin_fx::first_translation_id + 2).value, 9.5);
}

TEST_F(zephrin_drag_test, a_press_outside_the_view_is_not_taken_and_keeps_the_last_position) {
  ASSERT_TRUE(pointer(100, 20, 0, 0));
  // Had this press on another item stored its (0, 0), the drag to y = 70 would give 70 / 100 = 0.7
  // and not the 0.5 below.
  EXPECT_FALSE(pointer(0, 0, 0, 0, base + 3));
  ASSERT_TRUE(pointer(100, 70, 3, 0));
  EXPECT_DOUBLE_EQ(fx.get_parameter(zephrin_fx::first_rotation_id).value, 0.5);
}

TEST(zephrin_fx_record, writes_its_members_and_reads_them_back) {
  zephrin_fx fx;
  // The members are set directly, past the parameters, so the write has to take its values from
  // the members.
  fx.rotation[1] = 0.25;
  fx.current_model = 4;
  fx.virtual_camera = 2;
  fx.zephrin_rendering = true;
  fx.world_scale = 2.5;
  std::ostringstream out;
  fx.write(out);
  zephrin_fx back;
  std::istringstream in(out.str());
  back.read(in);
  EXPECT_EQ(back.rotation[1], 0.25);
  EXPECT_EQ(back.current_model, 4);
  EXPECT_EQ(back.virtual_camera, 2);
  EXPECT_TRUE(back.zephrin_rendering);
  EXPECT_EQ(back.world_scale, 2.5);
  EXPECT_EQ(back.get_parameter(zephrin_fx::current_model_id).value, 4) << "the panel shows what was read";
  // The camera is saved under the name current_camera, which differs from the member's name.
  // Changing the tag would lose the camera of records already saved.
  EXPECT_NE(out.str().find("<current_camera> 2 </current_camera>"), std::string::npos);
  EXPECT_NE(out.str().find("<shadows> 0 </shadows> <world_scale> 2.5 </world_scale> <normal_shading> 0 "
                           "</normal_shading> \n"),
            std::string::npos)
      << out.str();
  zephrin_fx partial;
  partial.normal_shading = 3.0;
  // The block ends where normal_shading would stand, so the reader meets the closing tag there and
  // has to leave the member at 3 while the two values before it are taken.
  std::istringstream lacking("<zephrin_fx>\n<shadows> 1 </shadows> <world_scale> 4 </world_scale> \n</zephrin_fx>\n");
  partial.read(lacking);
  EXPECT_EQ(partial.normal_shading, 3.0) << "a block without <normal_shading> keeps the member";
  EXPECT_TRUE(partial.use_shadows);
  EXPECT_EQ(partial.world_scale, 4.0);
}

}  // namespace
}  // namespace oxel::media::fx
