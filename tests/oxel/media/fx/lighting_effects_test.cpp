/*
 * Renders the lighting effects (moving lights, camera silhouettes, relighting with shadows, the
 * grid of cameras) into small offscreen targets and compares the pixels with values worked out by
 * hand. The effects find their scene, surface and view through the light_fx_factory singleton, so
 * the fixtures set these and put them back afterwards. A draw helper makes a new target, supplies
 * the inputs where the effect takes any and calls process; the test then reads pixels while that
 * target is still alive. Where an effect must draw nothing, the target is first cleared to a known
 * colour, which has to survive.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_input_device.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/lighting_multicam_fx.h"
#include "oxel/media/fx/lighting_renderer_fx.h"
#include "oxel/media/fx/lighting_silhouette_fx.h"
#include "oxel/media/fx/relighting_fx.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/object.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"

namespace oxel::media::fx {
namespace {

using gl::test::read_pixel;
using gl::test::rgba;

// Offset of the silhouette effect's widget ids: the fixture gives it to the effect, and lookups in
// the panel add it to the parameter id, so both must use the same value.
constexpr int base = 3000;

// The factory's scene for the life of the object.
class factory_scene {
 public:
  factory_scene() { singleton<light_fx_factory>::get_instance()->scene = &scene; }
  // The factory holds a plain pointer to the member below. This body runs before the members are
  // destroyed, so the factory never points at a dead scene. Only one such object should live at a
  // time, since the first to go clears the pointer for both.
  ~factory_scene() { singleton<light_fx_factory>::get_instance()->scene = nullptr; }
  factory_scene(const factory_scene&) = delete;
  factory_scene& operator=(const factory_scene&) = delete;
  sg::scene_graph scene;
};

TEST(lighting_renderer, the_light_channel_combo_holds_sixteen_channels_each_with_a_leading_blank) {
  lighting_renderer_fx fx;
  const fx_parameter channel = fx.get_parameter(lighting_renderer_fx::light_channel_id);
  ASSERT_EQ(channel.combo_items.size(), 16u);
  // Names count from 1 and ids from 0, so id 0 is " Light Channel #1" and setting the parameter to
  // 1 chooses channel 2.
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(channel.combo_items[static_cast<std::size_t>(i)].name, " Light Channel #" + std::to_string(i + 1));
    EXPECT_EQ(channel.combo_items[static_cast<std::size_t>(i)].id, i);
  }
  const fx_parameter info = fx.get_parameter(5);
  EXPECT_EQ(info.s_value, "Info Tooltip");
  // Searching backwards from position 0 can match only at the start, so this is a prefix check;
  // the rest of the text is left open.
  EXPECT_EQ(info.tooltip.rfind("The following Moving Light parameters", 0), 0u);
  EXPECT_EQ(fx.get_parameter(8).value, 1) << "defocus update on";
  EXPECT_EQ(fx.get_light_matrices().size(), 1024u);
}

// A unit plane at the origin facing +z as the drawn surface, a moving light
// at (0, 0, 2) looking at it, and a gobo picture whose left half is red and
// right half blue.
class lighting_renderer_render : public test::time_fx_test {
 protected:
  void SetUp() override {
    time_fx_test::SetUp();
    // A fatal failure inside the base SetUp returns from that function only, so it must be asked
    // for here before anything is built on top of it.
    if (HasFatalFailure()) return;
    singleton<sg::model_library>::get_instance()->create_builtin_model("Plane", 27);
    holder = std::make_unique<factory_scene>();
    // The factory keeps an id, not a pointer, and the effect resolves it in the factory's scene
    // when it draws. TearDown puts back -1, or the id would outlive its scene.
    singleton<light_fx_factory>::get_instance()->render_primitive_id =
        holder->scene.add_primitive("Plane", nullptr)->get_id();
    light = add_light({1.0, 0.5, 0.25, 1.0});
    std::vector<test::rgba_f> halves = test::flat(gobo_size, gobo_size, {1, 0, 0, 1});
    // Rows are stored one after another, so pixel (x, y) is at y * 64 + x; columns 32 to 63 become
    // blue.
    for (int y = 0; y < gobo_size; ++y)
      for (int x = gobo_size / 2; x < gobo_size; ++x) halves[static_cast<std::size_t>(y * gobo_size + x)] = {0, 0, 1, 1};
    gobos = std::make_unique<test::rect_texture>(gobo_size, gobo_size, halves);
  }
  void TearDown() override {
    singleton<light_fx_factory>::get_instance()->render_primitive_id = -1;
    // The target and the gobo picture are GL objects, so they are released before the base fixture
    // is taken down.
    target.reset();
    holder.reset();
    gobos.reset();
    time_fx_test::TearDown();
  }
  sg::projector* add_light(const std::array<double, 4>& colour) {
    auto* added = dynamic_cast<sg::projector*>(holder->scene.add_primitive("Moving Light", nullptr));
    added->projection_color = colour;
    added->get_current_view_control().set_view_fovy(60.0);  // the beam covers the plane
    return added;
  }
  // Into a target cleared as the effect stack clears it, or to `clear`.
  void draw(float clear = 0.0f) {
    // Without this the assignment below would build the new target first and destroy the old one
    // afterwards, so the old one's clean-up would run with the new one already in place.
    target.reset();
    target = std::make_unique<gl::test::offscreen_target>(16, 16);
    ASSERT_TRUE(target->complete());
    glClearColor(clear, clear, clear, clear);
    glClear(GL_COLOR_BUFFER_BIT);
    feed(fx, *gobos, gobo_size, gobo_size);
    fx.process(16, 16);
  }

  static constexpr int gobo_size = 64;  // room for the defocus effect's reduced copy
  lighting_renderer_fx fx;
  std::unique_ptr<factory_scene> holder;
  // Owned by the scene in holder, so it must not be used once holder has been reset.
  sg::projector* light = nullptr;
  std::unique_ptr<test::rect_texture> gobos;
  std::unique_ptr<gl::test::offscreen_target> target;
};

TEST_F(lighting_renderer_render, the_lights_of_the_chosen_channel_colour_the_surface_within_their_iris) {
  draw();
  // The white surface shows the light's colour itself: 0.5 x 255 = 127.5 is stored as 128 and 0.25
  // x 255 = 63.75 as 64.
  EXPECT_EQ(read_pixel(8, 8), (rgba{255, 128, 64, 255})) << "the light's colour at the beam's centre";
  light->ml_iris = 0.2;
  draw();
  EXPECT_EQ(read_pixel(8, 8), (rgba{255, 128, 64, 255}));
  // Black with alpha 255 means the surface was drawn but got no light. The {0, 0, 0, 0} expected
  // further down is the cleared target, where nothing was drawn.
  EXPECT_EQ(read_pixel(1, 1), (rgba{0, 0, 0, 255})) << "outside a narrow iris";
  light->ml_iris = 1.0;
  fx.set_parameter_value(lighting_renderer_fx::light_channel_id, 1, false);
  draw();
  EXPECT_EQ(read_pixel(8, 8), (rgba{0, 0, 0, 0})) << "no light in channel 2: nothing drawn";
  // The light moves into the chosen channel, so that only its mlvi of 0 can explain the empty
  // result that follows.
  light->light_channel = 1;
  light->mlvi = 0.0;
  draw();
  EXPECT_EQ(read_pixel(8, 8), (rgba{0, 0, 0, 0})) << "an unlit light is left out";
}

TEST_F(lighting_renderer_render, a_gobo_index_cuts_its_cell_from_the_input_grid_or_none_outside_it) {
  struct row {
    int columns, rows, index;
    rgba centre;
  };
  // Gobo indices start at 1 and are valid up to columns x rows: a 2 x 1 grid takes 1 and 2, so 0
  // and 3 give the plain beam.
  const std::vector<row> rows = {
      {2, 1, 1, {255, 0, 0, 255}},      // gobo 1: the left cell
      {2, 1, 2, {0, 0, 255, 255}},      // gobo 2: the right cell
      {2, 1, 0, {255, 255, 255, 255}},  // 0: the beam without a gobo
      {2, 1, 3, {255, 255, 255, 255}},  // above columns x rows: without a gobo
      {0, 0, 1, {255, 255, 255, 255}},  // the default grid has no valid index
  };
  // A white light leaves the gobo's colours unchanged, so the centre pixel names the cell that was
  // cut.
  light->projection_color = {1, 1, 1, 1};
  for (const row& r : rows) {
    light->mlgi = r.index;
    fx.set_parameter_value(lighting_renderer_fx::gobo_columns_id, r.columns, false);
    fx.set_parameter_value(lighting_renderer_fx::gobo_rows_id, r.rows, false);
    draw();
    EXPECT_EQ(read_pixel(8, 8), r.centre) << r.columns << " x " << r.rows << ", gobo " << r.index;
  }
}

TEST_F(lighting_renderer_render, frost_0_cuts_the_beam_at_the_iris_and_frost_1_fades_it_linearly_from_the_centre) {
  light->projection_color = {1, 1, 1, 1};
  light->ml_iris = 0.25;
  light->mlf = 0.0;
  draw();
  int inside = 0, outside = 0;
  for (int x = 0; x < 16; ++x) {
    const int red = read_pixel(x, 8)[0];
    EXPECT_TRUE(red == 0 || red == 255) << "a hard edge: " << x << " has " << red;
    (red == 255 ? inside : outside) += 1;
  }
  // A row that is wholly lit or wholly dark would also pass the check for a hard edge. More than
  // one pixel of each shows that the edge really lies inside the row.
  EXPECT_GT(inside, 1);
  EXPECT_GT(outside, 1);
  light->mlf = 1.0;
  // The row next to the beam's centre (which lies between texels 7 and 8 both
  // ways): away from the centre the distance grows by the same step per
  // texel, so the brightness falls by the same step, which is twice as large
  // for half the iris (a fade from the centre to the iris).
  const auto fall_per_texel = [&](double iris) {
    light->ml_iris = iris;
    draw();
    std::vector<int> right;
    // Collects the brightness from the first texel right of the centre outwards and stops at the
    // first black one, so the list ends at the iris.
    for (int x = 8; x < 16 && read_pixel(x, 8)[0] > 0; ++x) right.push_back(read_pixel(x, 8)[0]);
    EXPECT_GE(right.size(), 4u) << iris;
    // A lambda that returns a value cannot use ASSERT, so it leaves by hand here before right[2]
    // and right[3] are read from a list that may be too short.
    if (right.size() < 4) return 0;
    EXPECT_LT(right.front(), 255) << "no full core";
    EXPECT_NEAR(read_pixel(7, 8)[0], right.front(), 1) << "symmetric about the centre";
    // The first step is skipped because the row runs half a texel beside the centre. In texels the
    // distances are 0.71, 1.58, 2.55 and 3.54, so the first step is only 0.87 while the later ones
    // are close to 1.
    const int fall = right[1] - right[2];
    for (std::size_t i = 2; i + 1 < right.size(); ++i) EXPECT_NEAR(right[i] - right[i + 1], fall, 2) << iris << " " << i;
    return fall;
  };
  const int wide = fall_per_texel(0.5);
  EXPECT_GT(wide, 10);
  // Each fall is the difference of two rounded bytes and may be off by 1. Doubling the wide one
  // makes that 2, and the narrow one adds 1, hence the tolerance of 3.
  EXPECT_NEAR(fall_per_texel(0.25), 2 * wide, 3);
}

TEST_F(lighting_renderer_render, the_gobo_speed_indexes_an_angle_below_half_and_turns_the_gobo_from_half) {
  light->projection_color = {1, 1, 1, 1};
  light->mlgi = 1;  // the whole picture: red on the left, blue on the right
  fx.set_parameter_value(lighting_renderer_fx::gobo_columns_id, 1, false);
  fx.set_parameter_value(lighting_renderer_fx::gobo_rows_id, 1, false);
  const auto picture = [&](double speed, double ms) {
    light->mlgs = speed;
    fx.time.from_milliseconds(ms);
    draw();
    // One probe in each quarter of the target. Upright, the left pair differs from the right pair;
    // after a quarter turn the lower pair differs from the upper, and the sign of the turn decides
    // which is red.
    std::vector<rgba> probes;
    for (const auto& [x, y] : {std::pair{4, 4}, std::pair{11, 4}, std::pair{4, 11}, std::pair{11, 11}})
      probes.push_back(read_pixel(x, y));
    return probes;
  };
  const std::vector<rgba> minus_quarter = picture(0.125, 0);  // 2 pi (2 x 0.125 - 0.5) = -pi / 2
  const std::vector<rgba> plus_quarter = picture(0.375, 0);   // +pi / 2
  const std::vector<rgba> upright = picture(0.25, 0);         // 0
  EXPECT_NE(minus_quarter, plus_quarter);
  EXPECT_NE(upright, plus_quarter);
  EXPECT_NE(upright, minus_quarter);
  // From here the order of the calls matters, as each goes on from the angle and time of the one
  // before. At 500 ms the angle is still 0. The 250 ms up to 750 at one turn per second add pi /
  // 2. The 500 ms up to 1250 in the other direction take off pi, which leaves -pi / 2.
  EXPECT_EQ(picture(0.75, 500), upright) << "0.75 stands still";
  EXPECT_EQ(picture(0.5, 750), plus_quarter) << "0.5: +2 pi per second, a quarter turn in 0.25 s";
  EXPECT_EQ(picture(1.0, 1250), minus_quarter) << "1: -2 pi per second, half a turn in 0.5 s";
}

TEST_F(lighting_renderer_render, defocus_steps_build_a_stack_of_that_many_slices) {
  light->projection_color = {1, 1, 1, 1};
  // A stack needs both a radius and a step count, so each is first tried without the other.
  fx.set_parameter_value(lighting_renderer_fx::defocus_radius_id, 100, false);
  draw();
  EXPECT_EQ(fx.get_stack_slices(), 0) << "steps 0: no stack";
  fx.set_parameter_value(lighting_renderer_fx::defocus_radius_id, 0, false);
  fx.set_parameter_value(lighting_renderer_fx::defocus_steps_id, 2, false);
  draw();
  EXPECT_EQ(fx.get_stack_slices(), 0) << "radius 0: no stack";
  light->mlgi = 1;
  fx.set_parameter_value(3, 2, false);    // gobo num X
  fx.set_parameter_value(4, 1, false);    // gobo num Y
  fx.set_parameter_value(6, 2, false);    // two slices: sharp, then half the radius
  fx.set_parameter_value(7, 100, false);  // defocus radius
  light->mlf = 0.0;
  draw();
  EXPECT_EQ(fx.get_stack_slices(), 2);
  EXPECT_EQ(read_pixel(8, 8), (rgba{255, 0, 0, 255})) << "no frost: the sharp slice of the left cell";
  fx.set_parameter_value(6, 3, false);
  draw();
  EXPECT_EQ(fx.get_stack_slices(), 3) << "another step count makes the stack again";
  // Switching defocus off does not free the stack, so a slice count above 0 does not tell whether
  // defocus is in use.
  fx.set_parameter_value(7, 0, false);
  fx.set_parameter_value(6, 0, false);
  draw();
  EXPECT_EQ(fx.get_stack_slices(), 3) << "no defocus: the stack is left alone";
  EXPECT_EQ(read_pixel(8, 8), (rgba{255, 0, 0, 255}));
}

TEST_F(lighting_renderer_render, frost_takes_the_gobo_from_a_blurred_slice_of_the_stack) {
  light->projection_color = {1, 1, 1, 1};
  light->mlgi = 1;                        // the red left cell; its centre is 16 texels from the blue
  fx.set_parameter_value(3, 2, false);    // gobo num X
  fx.set_parameter_value(4, 1, false);    // gobo num Y
  fx.set_parameter_value(6, 2, false);    // sharp, then blurred by half the radius
  fx.set_parameter_value(7, 100, false);  // defocus radius
  light->mlf = 1.0;
  draw();
  rgba got = read_pixel(8, 8);
  // The beam's centre maps to the middle of the left cell, which is pure red in the input. Any
  // blue read here can only have come across the border by blurring.
  EXPECT_LT(got[0], 230) << "full frost: the blue half is blurred into the red cell";
  EXPECT_GT(got[2], 25);
  // A mean of the two colours, a little dimmed: full frost leaves no sharp core, so the beam fades from its centre.
  EXPECT_GE(got[0] + got[2], 235);
  EXPECT_LE(got[0] + got[2], 255);
  // Neither half of the picture has any green, so however far the colours mix this channel must
  // stay exactly 0.
  EXPECT_EQ(got[1], 0);
  light->mlf = 0.0;
  draw();
  EXPECT_EQ(read_pixel(8, 8), (rgba{255, 0, 0, 255})) << "no frost: the sharp slice";
}

TEST_F(lighting_renderer_render, a_65th_light_takes_a_second_mesh_draw_and_without_an_object_or_a_scene_nothing_is_drawn) {
  // Since a black light is not counted, the next 64 lights fill the first batch exactly and the
  // red one is alone in the second.
  light->projection_color = {0, 0, 0, 1};  // black: not a lit light, left out
  for (int i = 0; i < lighting_renderer_fx::batch_size; ++i) add_light({0.0, 0.0, 0.004, 1.0});
  add_light({1.0, 0.0, 0.0, 1.0});  // the 65th lit light
  draw();
  EXPECT_EQ(fx.get_mesh_draws(), 2) << "64 lights, then 1";
  const rgba got = read_pixel(8, 8);
  EXPECT_EQ(got[0], 255) << "the second batch drew the 65th light";
  // Red and blue are read from the same pixel, so the second batch must add to the first and not
  // replace it. The blue sum is 64 x 0.004 = 0.256, and 0.256 x 255 is about 65.
  EXPECT_NEAR(got[2], 65, 2) << "the first: 64 x 0.004 of blue";
  // Without the current object, or when it is not an object, the target keeps what it held.
  for (const std::int32_t id : {-1, light->get_id()}) {
    singleton<light_fx_factory>::get_instance()->render_primitive_id = id;
    // Grey instead of the usual black clear: 0.5 is stored as 128, so even a surface drawn in
    // black would be noticed.
    draw(0.5f);
    EXPECT_EQ(read_pixel(8, 8), (rgba{128, 128, 128, 128})) << id;
    // The count belongs to the latest process call: it was 2 above and must be back at 0 here, not
    // left over.
    EXPECT_EQ(fx.get_mesh_draws(), 0) << id;
  }
  // Destroying the holder also clears the factory's scene pointer, and this is the state that the
  // next draw meets.
  holder.reset();
  draw(0.5f);
  EXPECT_EQ(read_pixel(8, 8), (rgba{128, 128, 128, 128})) << "without a scene";
}

TEST_F(lighting_renderer_render, hierarchy_mode_1_draws_the_shown_descendant_objects_too) {
  sg::scene_graph& scene = holder->scene;
  auto* surface = dynamic_cast<sg::object*>(scene.get_primitive(singleton<light_fx_factory>::get_instance()->render_primitive_id));
  ASSERT_NE(surface, nullptr);
  sg::primitive* child = scene.add_primitive("Plane", surface);
  ASSERT_NE(child, nullptr);
  scene.add_primitive("Virtual Camera", surface);  // not an object: never drawn
  draw();
  EXPECT_EQ(fx.get_mesh_draws(), 1) << "hierarchy mode 0: the surface alone";
  surface->set_hierarchy_mode(1, false);
  draw();
  EXPECT_EQ(fx.get_mesh_draws(), 2);
  // Light from both draws adds up in the target: 0.5 + 0.5 = 1 gives 255 and 0.25 + 0.25 = 0.5
  // gives 128, while red is already at its limit.
  EXPECT_EQ(read_pixel(8, 8), (rgba{255, 255, 128, 255})) << "the child, in the same place, adds the same light";
  // Opacity 0 takes the child out before any mesh is drawn, so the draw count falls and not just
  // the brightness.
  child->set_opacity(0.0, false);
  draw();
  EXPECT_EQ(fx.get_mesh_draws(), 1) << "a hidden descendant is left out";
}

// Panel tests only build widgets, so the fixture derives from the plain test class and not from
// the rendering one. The interface is a singleton and is dropped on both sides of each test, so no
// widget state passes from one to the next.
class silhouette_panel : public ::testing::Test {
 protected:
  void SetUp() override {
    singleton<oglui::oglui_interface>::destroy_instance();
    fx.set_ui_id_base(base);
  }
  void TearDown() override { singleton<oglui::oglui_interface>::destroy_instance(); }
  oglui::combo* quality() {
    // Looked up again at each call, so no pointer is kept across a rebuild of the panel. The
    // result is null when the item is missing or is not a combo, which the tests assert before
    // using it.
    return dynamic_cast<oglui::combo*>(panel.find_item(base + lighting_silhouette_fx::quality_id, oglui::type_combo));
  }
  lighting_silhouette_fx fx;
  oglui::widget panel{"panel", 1, true, false, true};
};

TEST_F(silhouette_panel, without_a_scene_quality_has_no_entries) {
  fx.build_panel(panel, false);
  ASSERT_NE(quality(), nullptr);
  // The combo exists even without a scene, but its choices are filled in only when the factory has
  // one.
  EXPECT_EQ(quality()->get_item_count(), 0);
}

TEST_F(silhouette_panel, with_a_scene_good_4x_is_selected_and_a_second_build_adds_nothing) {
  factory_scene holder;
  fx.build_panel(panel, false);
  ASSERT_NE(quality(), nullptr);
  EXPECT_EQ(quality()->get_item_count(), 5);
  // The shown selection and the stored value differ here: the combo displays the 4x entry while
  // the parameter remains 0, which the render test below pins as no anti-aliasing.
  EXPECT_EQ(quality()->get_selected_name(), "Good - AA 4x");
  EXPECT_EQ(fx.get_parameter(lighting_silhouette_fx::quality_id).value, 0) << "the parameter keeps its own value";
  // Both ways of filling the list run once more; entries that were appended instead of replaced
  // would make 10, not 5.
  fx.refresh_parameter_choices();
  fx.build_panel(panel, true);
  ASSERT_NE(quality(), nullptr);
  EXPECT_EQ(quality()->get_item_count(), 5);
  EXPECT_EQ(panel.get_items().size(), 1u) << "one panel window";
}

// A unit plane at the origin as the surface, seen by one camera at (0, 0, 2)
// that is also the lighting view; the input is that camera's picture.
class silhouette_render : public test::time_fx_test {
 protected:
  void SetUp() override {
    time_fx_test::SetUp();
    if (HasFatalFailure()) return;
    singleton<sg::model_library>::get_instance()->create_builtin_model("Plane", 27);
    holder = std::make_unique<factory_scene>();
    singleton<light_fx_factory>::get_instance()->render_primitive_id =
        holder->scene.add_primitive("Plane", nullptr)->get_id();
    camera = dynamic_cast<sg::virtual_camera*>(holder->scene.add_primitive("Camera", nullptr));
    ASSERT_NE(camera, nullptr);
    // The effect needs two ids: the surface to draw and the camera to see it from. Both are reset
    // in TearDown because the factory outlives the scene.
    singleton<light_fx_factory>::get_instance()->view_primitive_id = camera->get_id();
    // Input devices belong to the process, so any left by another test could be taken for the
    // cameras' trackers.
    input_device::input_device_manager::instance().clear();
  }
  void TearDown() override {
    input_device::input_device_manager::instance().clear();
    singleton<light_fx_factory>::get_instance()->render_primitive_id = -1;
    singleton<light_fx_factory>::get_instance()->view_primitive_id = -1;
    // The effect is a member and outlives TearDown, so its GL objects are freed by hand before the
    // base fixture is taken down.
    fx.free_gl();
    target.reset();
    holder.reset();
    time_fx_test::TearDown();
  }
  rgba draw(float grey) {
    const test::rect_texture picture(4, 4, test::flat(4, 4, {grey, grey, grey, 1.0f}));
    target.reset();
    target = std::make_unique<gl::test::offscreen_target>(16, 16);
    // A function that returns a value cannot use ASSERT, so an incomplete target is reported and
    // the draw goes on.
    EXPECT_TRUE(target->complete());
    feed(fx, picture, 4, 4);
    fx.process(16, 16);
    return read_pixel(8, 8);
  }

  lighting_silhouette_fx fx;
  std::unique_ptr<factory_scene> holder;
  sg::virtual_camera* camera = nullptr;
  std::unique_ptr<gl::test::offscreen_target> target;
};

TEST_F(silhouette_render, the_surface_takes_the_cameras_pictures_thresholded_in_a_soft_band_on_request) {
  struct row {
    bool threshold;
    float grey;
    int expected;
  };
  // Without the threshold the grey passes through: 0.6 x 255 = 153. With it, 0.45 lies at (0.45 -
  // 0.4) / (0.5 - 0.4) = 0.5 of the band, which is stored as 128.
  const row rows[] = {
      {false, 0.6f, 153},  // the picture's value where the camera sees the surface
      {true, 0.6f, 255},   // above the threshold of 0.5
      {true, 0.3f, 0},     // below the band (0.4 to 0.5)
      {true, 0.45f, 128},  // half-way through the band
  };
  for (const row& r : rows) {
    fx.set_parameter_value(6, r.threshold ? 1 : 0, false);
    const rgba got = draw(r.grey);
    EXPECT_NEAR(got[0], r.expected, 2) << "threshold " << r.threshold << ", grey " << r.grey;
    EXPECT_NEAR(got[3], r.expected, 2) << "alpha is the red result";
  }
  ASSERT_NE(fx.get_framebuffer(), nullptr);
  EXPECT_EQ(fx.get_framebuffer()->get_samples(), 0) << "Quality 0: no anti-aliasing";
  // A change of quality between two draws must replace the framebuffer by one with other samples
  // while the surface keeps its brightness.
  fx.set_parameter_value(lighting_silhouette_fx::quality_id, 4, false);
  fx.set_parameter_value(6, 0, false);
  EXPECT_NEAR(draw(0.6f)[0], 153, 2);
  GLint most = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  // A driver may offer fewer than 4 samples, so the expected count is capped by what it reports.
  EXPECT_EQ(fx.get_framebuffer()->get_samples(), std::min(4, static_cast<int>(most))) << "Quality 4: anti-aliased";
}

TEST_F(silhouette_render, without_preview_only_capturing_tracking_cameras_count_and_a_wrong_view_draws_nothing) {
  struct row {
    bool preview;
    bool capturing;
    int view;  // 0: the camera, 1: the plane, 2: none (the editor's)
    bool drawn;
  };
  // The third row turns preview on, so a missing capture cannot be what stops the drawing; only
  // the view, which is the plane, is wrong.
  const row rows[] = {
      {false, false, 0, false},  // no capturing camera
      {false, true, 0, true},    // the camera's tracking device captures
      {true, false, 1, false},   // the view is not a virtual camera
  };
  for (const row& r : rows) {
    fx.set_parameter_value(lighting_silhouette_fx::preview_mode_id, r.preview ? 1 : 0, false);
    // Each row starts without devices and adds device 7 again, the id the camera is linked to, so
    // the capturing state of the row before is gone.
    input_device::input_device_manager::instance().clear();
    camera->linked_camera_data_id = 7;
    ::oxel::test::add_test_input_device(7, "tracker", input_device::tracking_camera_kind)->set_capturing(r.capturing);
    singleton<light_fx_factory>::get_instance()->view_primitive_id =
        r.view == 0 ? camera->get_id() : singleton<light_fx_factory>::get_instance()->render_primitive_id;
    const test::rect_texture picture(4, 4, test::flat(4, 4, {0.6f, 0.6f, 0.6f, 1.0f}));
    target.reset();
    target = std::make_unique<gl::test::offscreen_target>(16, 16);
    ASSERT_TRUE(target->complete());
    // An untouched target reads 0.2 x 255 = 51, well apart from the 153 of a drawn surface.
    glClearColor(0.2f, 0.2f, 0.2f, 0.2f);
    glClear(GL_COLOR_BUFFER_BIT);
    feed(fx, picture, 4, 4);
    fx.process(16, 16);
    EXPECT_NEAR(read_pixel(8, 8)[0], r.drawn ? 153 : 51, 2)
        << "preview " << r.preview << ", capturing " << r.capturing << ", view " << r.view;
  }
}

TEST_F(silhouette_render, at_most_fifty_cameras_reach_the_program_whatever_max_num_cameras_allows) {
  std::vector<std::unique_ptr<sg::virtual_camera>> owned;
  std::vector<sg::virtual_camera*> cameras;
  for (int i = 0; i < 60; ++i) {
    // The cameras are owned here and not by a scene; the scoring gets plain pointers, so this list
    // must outlive the calls below.
    owned.push_back(std::make_unique<sg::virtual_camera>("Camera"));
    cameras.push_back(owned.back().get());
  }
  const auto kept = [&](int most) {
    return lighting_silhouette_fx::score_cameras(cameras, {0.0, 0.0, 4.0}, {0.0, 0.0, 0.0}, 0.0, most).size();
  };
  // With 60 cameras on offer neither limit can be met by running out: asking for 100 stops at the
  // cap of 50, and asking for 7 gives 7.
  EXPECT_EQ(kept(100), 50u);
  EXPECT_EQ(kept(50), 50u);
  EXPECT_EQ(kept(7), 7u);
}

TEST_F(silhouette_render, cameras_are_weighted_by_their_view_of_the_centre_and_cut_below_a_share_of_the_best) {
  // A second camera beside the first: it sees the centre at x = -0.25 of its
  // picture from a direction 0.970 of the seeing one, so it scores
  // 0.970 x 0.75 against the first camera's 1. Its grid cell is white, the
  // first camera's 0.2 grey.
  auto* side = dynamic_cast<sg::virtual_camera*>(holder->scene.add_primitive("Camera", nullptr));
  ASSERT_NE(side, nullptr);
  side->get_current_view_control().set_position({0.5, 0.0, 2.0});
  // At 90 degrees and aspect 1 the picture reaches 2 x tan 45 = 2 to each side at depth 2. The
  // centre lies 0.5 to the left of this camera, so it appears at -0.5 / 2 = -0.25.
  side->get_current_view_control().set_view_fovy(90.0);
  side->get_current_view_control().view_aspect_ratio = 1.0;
  // The cosine is the depth 2 over the distance sqrt(0.5^2 + 2^2) = sqrt(4.25), about 0.970. Times
  // 1 - 0.25 for the offset in the picture this is about 0.728.
  const double side_score = 2.0 / std::sqrt(4.25) * 0.75;
  // Two cells of 4 x 4 next to each other, one per camera in scene order: grey for the first
  // camera, white for the side one.
  std::vector<test::rgba_f> cells = test::flat(8, 4, {0.2f, 0.2f, 0.2f, 1.0f});
  for (int y = 0; y < 4; ++y)
    for (int x = 4; x < 8; ++x) cells[static_cast<std::size_t>(y * 8 + x)] = {1, 1, 1, 1};
  const test::rect_texture picture(8, 4, cells);
  struct row {
    double min_camera_threshold;
    int most;
    double expected;
  };
  // With a score of 0.728 the first row expects (0.2 + 0.728) / 1.728 = 0.537, or 137. In the
  // second the weights shrink to 0.5 and 0.228, so (0.1 + 0.228) / 0.728 = 0.450, or 115. Taking
  // off the cut lets a camera's share fade to 0 as its score nears the limit.
  const row rows[] = {
      {0.0, 6, (0.2 + side_score) / (1.0 + side_score)},  // both, each by its score
      {0.5, 6, (0.2 * 0.5 + (side_score - 0.5)) / (0.5 + side_score - 0.5)},  // weights less the cut of 0.5
      {0.9, 6, 0.2},  // the side camera falls under the cut
      {1.0, 6, 0.0},  // only the best is kept, with no weight: black
      {0.0, 1, 0.2},  // one camera: the best placed
  };
  for (const row& r : rows) {
    fx.set_parameter_value(5, r.min_camera_threshold, false);
    fx.set_parameter_value(4, r.most, false);
    target.reset();
    target = std::make_unique<gl::test::offscreen_target>(16, 16);
    ASSERT_TRUE(target->complete());
    feed(fx, picture, 8, 4);
    fx.process(16, 16);
    EXPECT_NEAR(read_pixel(8, 8)[0], 255.0 * r.expected, 3)
        << "min_camera_threshold " << r.min_camera_threshold << ", max num cameras " << r.most;
  }
}

TEST(relighting, a_new_effect_has_no_primitive_chosen_and_lists_the_scene_for_them) {
  relighting_fx fx;
  EXPECT_EQ(fx.get_input_count(), 2);
  for (int id : {relighting_fx::light_primitive_id, relighting_fx::eye_primitive_id,
                 relighting_fx::shadow_primitive_id})
    EXPECT_EQ(fx.get_parameter(id).value, -1) << id;
  EXPECT_EQ(fx.get_parameter(15).value, 10) << "light_power";
  // Created after the effect, so the choices stay without this scene's entries until
  // refresh_parameter_choices runs.
  factory_scene holder;
  const std::int32_t light = holder.scene.add_primitive("Moving Light", nullptr)->get_id();
  fx.refresh_parameter_choices();
  const fx_parameter eye = fx.get_parameter(relighting_fx::eye_primitive_id);
  ASSERT_EQ(eye.combo_items.size(), 1u);
  EXPECT_EQ(eye.combo_items[0].id, light);
  const fx_parameter shadow = fx.get_parameter(relighting_fx::shadow_primitive_id);
  // For the shadow primitive -1 is a real choice, rendering all, which explains the extra entry
  // and the minimum of -1. For the light, -1 means that none is chosen.
  ASSERT_EQ(shadow.combo_items.size(), 2u);
  EXPECT_EQ(shadow.combo_items[0].name, "RENDER ALL");
  EXPECT_EQ(shadow.min_value, -1);
  EXPECT_EQ(fx.get_parameter(relighting_fx::eye_primitive_id).value, -1) << "the choice stays";
}

// A unit plane at the origin facing +z, a light on its axis, a flat colour
// and a flat normal map (straight out of the surface) as the two inputs.
class relighting_render : public test::time_fx_test {
 protected:
  void SetUp() override {
    time_fx_test::SetUp();
    if (HasFatalFailure()) return;
    singleton<sg::model_library>::get_instance()->create_builtin_model("Plane", 27);
    holder = std::make_unique<factory_scene>();
    surface = holder->scene.add_primitive("Plane", nullptr);
    singleton<light_fx_factory>::get_instance()->render_primitive_id = surface->get_id();
    light = holder->scene.add_primitive("Moving Light", nullptr);
    // As bytes this colour is 204, 102, 51, the full brightness that the expected values below are
    // fractions of.
    colour = std::make_unique<test::rect_texture>(4, 4, test::flat(4, 4, {0.8f, 0.4f, 0.2f, 1.0f}));
    // Normal maps store each component as (n + 1) / 2, so 0.5, 0.5, 1 stands for the direction (0,
    // 0, 1).
    normals = std::make_unique<test::rect_texture>(4, 4, test::flat(4, 4, {0.5f, 0.5f, 1.0f, 1.0f}));
    fx.set_parameter_value(relighting_fx::light_primitive_id, light->get_id(), false);
    fx.set_parameter_value(15, 1, false);  // light power: 1 / distance^2 at attenuation 2
  }
  void TearDown() override {
    singleton<light_fx_factory>::get_instance()->render_primitive_id = -1;
    target.reset();
    holder.reset();
    colour.reset();
    normals.reset();
    time_fx_test::TearDown();
  }
  rgba draw(int inputs) {
    target.reset();
    target = std::make_unique<gl::test::offscreen_target>(16, 16);
    EXPECT_TRUE(target->complete());
    glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The effect keeps its inputs between draws, so both are emptied first; otherwise a draw with
    // one input would still find the normals of the draw before.
    fx.set_input(0, gl::texture_rectangle());
    fx.set_input(1, gl::texture_rectangle());
    if (inputs > 0) feed(fx, *colour, 4, 4, 0);
    if (inputs > 1) feed(fx, *normals, 4, 4, 1);
    fx.process(16, 16);
    return read_pixel(8, 8);
  }

  relighting_fx fx;
  std::unique_ptr<factory_scene> holder;
  sg::primitive* surface = nullptr;
  sg::primitive* light = nullptr;
  std::unique_ptr<test::rect_texture> colour;
  std::unique_ptr<test::rect_texture> normals;
  std::unique_ptr<gl::test::offscreen_target> target;
};

TEST_F(relighting_render, the_surface_is_lit_by_distance_and_side_and_one_input_draws_nothing) {
  struct row {
    double light_z;
    double power;
    double attenuation;
    int inputs;
    rgba expected;
  };
  // The light falls off as power / distance ^ attenuation. At distance 2 that is 1 / 4, so 204,
  // 102, 51 become 51, 25.5 and 12.75; at 10 units with power 10 it is 10 / 100. An unlit surface
  // is still drawn, black with alpha 255, while one input leaves the grey clear colour.
  const row rows[] = {
      {2.0, 1, 2, 2, {51, 26, 13, 255}},      // the colour x 1 / 2^2, seen head-on
      {1.0, 1, 2, 2, {204, 102, 51, 255}},    // at distance 1 the whole colour
      {10.0, 10, 2, 2, {20, 10, 5, 255}},     // power 10 at 10 units: a tenth
      {10.0, 500, 0, 2, {204, 102, 51, 255}}, // no attenuation: the power does nothing
      {-2.0, 1, 2, 2, {0, 0, 0, 255}},        // behind the surface: unlit
      {2.0, 1, 2, 1, {128, 128, 128, 128}},   // one input: nothing drawn
  };
  for (const row& r : rows) {
    light->set_translation({0.0, 0.0, r.light_z}, false);
    fx.set_parameter_value(15, r.power, false);
    fx.set_parameter_value(16, r.attenuation, false);
    const rgba got = draw(r.inputs);
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(got[static_cast<std::size_t>(c)], r.expected[static_cast<std::size_t>(c)], 2)
          << "light at z " << r.light_z << ", " << r.inputs << " inputs, channel " << c;
  }
  fx.set_parameter_value(relighting_fx::light_primitive_id, -1, false);
  // At z 1 the light would give the full colour if the effect still followed it. Black shows that
  // it uses the z of -2 from the fifth row; the sixth row, with one input, drew nothing and did
  // not store its z of 2.
  light->set_translation({0.0, 0.0, 1.0}, false);
  EXPECT_EQ(draw(2), (rgba{0, 0, 0, 255})) << "no light chosen: the light stays where it last was, behind";
  singleton<light_fx_factory>::get_instance()->render_primitive_id = light->get_id();
  EXPECT_EQ(draw(2), (rgba{128, 128, 128, 128})) << "the current primitive is no object: nothing drawn";
}

TEST_F(relighting_render, the_shadow_map_size_follows_shadows_quality_and_display_shadows_shows_it) {
  // The largest size is checked through the static function alone, so no texture of that size has
  // to be made.
  EXPECT_EQ(relighting_fx::shadow_map_side(5), 8192) << "16384 x 8192 at the top of the range";
  struct row {
    double quality;
    int width;
    int height;
  };
  // The height is 256 x 2 ^ quality and the width twice that: quality 2 gives 1024 and 2048. The
  // values 7 and -1 lie outside the range and fall back to the size of quality 0, not to the
  // nearest end.
  for (const row& r : {row{0, 512, 256}, row{2, 2048, 1024}, row{7, 512, 256}, row{-1, 512, 256}}) {
    fx.set_parameter_value(12, r.quality, false);
    draw(2);
    EXPECT_EQ(fx.get_shadow_map().get_width(), r.width) << "shadows_quality " << r.quality;
    EXPECT_EQ(fx.get_shadow_map().get_height(), r.height) << "shadows_quality " << r.quality;
  }
  // The raw map: the distances 2 to 2.12 from the light to the plane over
  // the factor 10^shadow_scale.
  light->set_translation({0.0, 0.0, 2.0}, false);
  fx.set_parameter_value(5, 1, false);
  const auto brightest = [&](double shadow_scale) {
    fx.set_parameter_value(13, shadow_scale, false);
    draw(2);
    // The maximum over the whole target is taken because the plane covers only part of the map and
    // the texels around it are 0.
    int most = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) most = std::max(most, static_cast<int>(read_pixel(x, y)[0]));
    return most;
  };
  EXPECT_LE(brightest(3), 1) << "2 / 1000";
  // With 10 ^ 0.5 = 3.16, the plane's middle at distance 2 gives 161 and its corner at sqrt(4.5) =
  // 2.12 gives 171. The bounds leave a few steps on either side. With 10 ^ 3 the same distances
  // come to about half a step.
  const int seen = brightest(0.5);
  EXPECT_GE(seen, 158) << "2 / 3.16";
  EXPECT_LE(seen, 175) << "2.12 / 3.16";
  EXPECT_EQ(read_pixel(0, 15), (rgba{0, 0, 0, 255})) << "no surface: 0";
}

TEST_F(relighting_render, a_caster_between_light_and_surface_darkens_it_by_the_shadows_strength) {
  sg::primitive* caster = holder->scene.add_primitive("Plane", nullptr);
  // With one caster chosen, the lit surface itself is not in the shadow map, so any darkening
  // comes from the caster.
  fx.set_parameter_value(relighting_fx::shadow_primitive_id, caster->get_id(), false);
  light->set_translation({0.0, 0.0, 2.0}, false);
  struct row {
    double caster_x;
    double shadows;
    double sampling;
    rgba expected;
  };
  // In shadow the lit value is multiplied by 1 - strength: at 0.5, 51 becomes 25.5 and 25.5
  // becomes 12.75, stored as 26 and 13. The last row moves the caster far enough aside that its
  // shadow misses the pixel.
  const row rows[] = {
      {0.0, 0.0, 1, {51, 26, 13, 255}},  // strength 0: lit
      {0.0, 1.0, 1, {0, 0, 0, 255}},     // the caster at z 1 hides the light
      {0.0, 0.5, 0, {26, 13, 6, 255}},   // one map texel, half strength
      {5.0, 1.0, 1, {51, 26, 13, 255}},  // moved aside: texels no caster covered never shadow
  };
  for (const row& r : rows) {
    caster->set_translation({r.caster_x, 0.0, 1.0}, false);
    fx.set_parameter_value(11, r.shadows, false);
    fx.set_parameter_value(14, r.sampling, false);
    const rgba got = draw(2);
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(got[static_cast<std::size_t>(c)], r.expected[static_cast<std::size_t>(c)], 2)
          << "caster at x " << r.caster_x << ", shadows " << r.shadows << ", channel " << c;
  }
  fx.set_parameter_value(relighting_fx::shadow_primitive_id, -1, false);
  // The last row left the caster aside and the strength at 1, so the caster has to come back to z
  // 1 for the same black as in the second row.
  caster->set_translation({0.0, 0.0, 1.0}, false);
  EXPECT_EQ(draw(2), (rgba{0, 0, 0, 255})) << "RENDER ALL: every object casts";
}

// Cameras of the scene linked to tracking-camera input devices, each device
// showing a flat colour; the devices are the process's, emptied around
// every test.
class multicam_test : public test::time_fx_test {
 protected:
  void SetUp() override {
    time_fx_test::SetUp();
    if (HasFatalFailure()) return;
    // Clearing first lets add_camera hand out ids from 101 without meeting a device of another
    // test.
    input_device::input_device_manager::instance().clear();
    holder = std::make_unique<factory_scene>();
  }
  void TearDown() override {
    fx.free_gl();
    input_device::input_device_manager::instance().clear();
    target.reset();
    holder.reset();
    time_fx_test::TearDown();
  }
  // A camera whose device (id 100 + n) is a tracking camera of that colour.
  sg::virtual_camera* add_camera(std::array<std::uint8_t, 3> rgb, bool capturing,
                                 int kind = input_device::tracking_camera_kind) {
    auto* camera = dynamic_cast<sg::virtual_camera*>(holder->scene.add_primitive("Camera", nullptr));
    EXPECT_NE(camera, nullptr);
    // The camera just added is already in the count, so the first one gets device 101. Cameras
    // added without a device are counted too, so ids may skip numbers but do not repeat while
    // cameras are only added.
    const int id = 100 + static_cast<int>(holder->scene.get_camera_primitives().size());
    camera->linked_camera_data_id = id;
    auto device = ::oxel::test::add_test_input_device(id, "cam", kind);
    device->set_capturing(capturing);
    std::vector<std::uint8_t> bgra;
    // Devices take frames as blue, green, red, alpha, so the colour is turned round; four equal
    // pixels fill the 2 x 2 frame.
    for (int i = 0; i < 4; ++i) bgra.insert(bgra.end(), {rgb[2], rgb[1], rgb[0], 255});
    device->set_frame(2, 2, bgra.data());
    return camera;
  }
  void draw(int width, int height) {
    target.reset();
    target = std::make_unique<gl::test::offscreen_target>(width, height);
    ASSERT_TRUE(target->complete());
    glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    // No input is fed: this effect takes its pictures from the devices or from the scene.
    fx.process(width, height);
  }
  // Pixels of the cell that are not black.
  static int lit_pixels(int x0, int y0, int w, int h) {
    int lit = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) {
        const rgba p = read_pixel(x, y);
        // The target is cleared to 128, above this limit, so a cell the effect never filled would
        // count as fully lit. An expected 0 therefore also proves that the black background was
        // drawn.
        if (p[0] > 64 || p[1] > 64 || p[2] > 64) ++lit;
      }
    return lit;
  }

  lighting_multicam_fx fx;
  std::unique_ptr<factory_scene> holder;
  std::unique_ptr<gl::test::offscreen_target> target;
};

TEST_F(multicam_test, live_pictures_of_capturing_tracking_cameras_fill_the_grid_from_the_bottom_left) {
  add_camera({255, 0, 0}, true);
  add_camera({0, 255, 0}, false);  // not capturing: left out
  add_camera({0, 255, 0}, true);
  add_camera({255, 255, 255}, true, 3);  // another kind of device: left out
  holder->scene.add_primitive("Camera", nullptr);  // no device linked: left out
  add_camera({0, 0, 255}, true);
  // Each cell is 16 pixels wide, so 8 and 24 are the cell centres. Cameras that are left out hold
  // no cell open: the capturing green one was added third but lands in the second cell.
  draw(32, 32);
  // Three cameras: a 2 x 2 grid, camera 2 at column 0, row 1, the last cell empty.
  EXPECT_EQ(read_pixel(8, 8), (rgba{255, 0, 0, 255}));
  EXPECT_EQ(read_pixel(24, 8), (rgba{0, 255, 0, 255}));
  EXPECT_EQ(read_pixel(8, 24), (rgba{0, 0, 255, 255}));
  EXPECT_EQ(read_pixel(24, 24), (rgba{0, 0, 0, 255}));
  EXPECT_TRUE(holder->scene.take_fx_primitives().empty()) << "live pictures ask the show for nothing";
  EXPECT_FALSE(holder->scene.sg_renderer_.are_shaders_loaded()) << "nor the scene renderer";
}

TEST_F(multicam_test, without_a_capturing_camera_or_a_scene_nothing_is_drawn) {
  add_camera({255, 0, 0}, false);
  draw(32, 16);
  EXPECT_EQ(read_pixel(4, 8), (rgba{128, 128, 128, 128}));
  EXPECT_EQ(fx.get_framebuffer(), nullptr);
  // Device 101 belongs to the only camera and now captures, so in the second half the missing
  // scene alone explains the untouched target.
  input_device::input_device_manager::instance().get_input_device(101)->set_capturing(true);
  holder.reset();
  draw(32, 16);
  EXPECT_EQ(read_pixel(4, 8), (rgba{128, 128, 128, 128}));
  EXPECT_EQ(fx.get_framebuffer(), nullptr);
}

TEST_F(multicam_test, the_choices_are_mjpeg_then_a_preview_of_each_child_of_the_root) {
  sg::primitive* camera = add_camera({255, 0, 0}, true);
  sg::primitive* plane = holder->scene.add_primitive("Camera", nullptr);
  holder->scene.add_primitive("Camera", plane);  // a grandchild: not listed
  fx.refresh_parameter_choices();
  const fx_parameter root = fx.get_parameter(lighting_multicam_fx::root_primitive_id);
  // MJPEG, the live pictures, comes first with id -1, then the two children of the root in the
  // order they were added. The camera below one of them would make a fourth entry.
  ASSERT_EQ(root.combo_items.size(), 3u);
  EXPECT_EQ(root.combo_items[0].name, "MJPEG");
  EXPECT_EQ(root.combo_items[0].id, -1);
  EXPECT_EQ(root.combo_items[1].name, "preview - " + camera->get_label());
  EXPECT_EQ(root.combo_items[2].id, plane->get_id());
}

TEST_F(multicam_test, a_chosen_primitive_is_drawn_through_every_camera_into_its_cell) {
  singleton<sg::model_library>::get_instance()->create_builtin_model("Plane", 27);
  // None of these devices captures: previews of a primitive go through each camera of the scene,
  // whatever its device does.
  add_camera({255, 0, 0}, false);
  add_camera({0, 255, 0}, false);
  sg::virtual_camera* last_camera = add_camera({0, 0, 255}, false);
  last_camera->get_current_view_control().view_aspect_ratio = 2.0;
  sg::primitive* plane = holder->scene.add_primitive("Plane", nullptr);
  // This is also the fourth camera of the scene, so it fills the last cell of the 2 x 2 grid
  // although no device is linked to it.
  sg::primitive* child = holder->scene.add_primitive("Camera", plane);  // of the camera family: not drawn
  struct row {
    int root;
    bool labels;
    std::vector<int> drawn;
  };
  const row rows[] = {
      {plane->get_id(), false, {plane->get_id()}},  // the chosen primitive and its descendants
      {9999, false, {}},                            // not in the scene: empty views
      {9999, true, {}},                             // with the labels
  };
  for (const row& r : rows) {
    fx.set_parameter_value(lighting_multicam_fx::root_primitive_id, r.root, false);
    fx.set_parameter_value(lighting_multicam_fx::display_name_id, r.labels ? 1 : 0, false);
    draw(64, 64);
    // Taking the list also empties it: the first row fills it, and the rows with an unknown root
    // must then find nothing.
    std::vector<int> asked = holder->scene.take_fx_primitives();
    // The order in which the effect asks is left open, so the ids are sorted; the plane was added
    // before its child and is expected first.
    std::sort(asked.begin(), asked.end());
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{32, 0}, std::pair{0, 32}, std::pair{32, 32}}) {
      // Counted over the whole cell, while labels are looked for only in its upper 16 rows, as y
      // grows upwards.
      const int lit = lit_pixels(x, y, 32, 32);
      if (!r.drawn.empty()) EXPECT_GT(lit, 0) << "the plane through the camera of the cell at " << x << ", " << y;
      else if (r.labels) EXPECT_GT(lit_pixels(x, y + 16, 32, 16), 0) << "a label in the cell at " << x << ", " << y;
      else EXPECT_EQ(lit, 0) << "an empty view at " << x << ", " << y;
    }
    if (r.root == 9999) EXPECT_TRUE(asked.empty());
    else EXPECT_EQ(asked, (std::vector<int>{plane->get_id(), child->get_id()})) << "the show renders what feeds them";
  }
  // Each view at its camera's aspect: the plane narrower through the last camera.
  fx.set_parameter_value(lighting_multicam_fx::root_primitive_id, plane->get_id(), false);
  fx.set_parameter_value(lighting_multicam_fx::display_name_id, 0, false);
  // Three cameras are left and still make a 2 x 2 grid, so the first camera keeps the cell at (0,
  // 0) and the last one the cell at (0, 32).
  holder->scene.remove_primitive(child->get_id());
  last_camera->get_current_view_control().view_aspect_ratio = 4.0;
  draw(64, 64);
  // A wider view squeezes the plane into fewer columns of a cell of the same size; at aspect 4
  // less than half of the first camera's pixels must remain.
  EXPECT_LT(2 * lit_pixels(0, 32, 32, 32), lit_pixels(0, 0, 32, 32));
}

TEST_F(multicam_test, a_cell_is_drawn_as_the_editor_view_would_draw_it) {
  // The aspect of 2.5 deliberately differs from 32 / 16 = 2, so the check below shows that it is
  // taken from the argument and not from the size.
  const sg::sg_render_options o = lighting_multicam_fx::make_render_options(32, 16, 2.5);
  EXPECT_EQ(o.task_mode, sg::sg_render_options::modeling);
  EXPECT_EQ(o.rendering_mode, sg::sg_render_options::texture);
  EXPECT_TRUE(o.draw_background);
  EXPECT_FALSE(o.show_grid || o.show_axis || o.show_manipulator || o.show_calibration_tools || o.calibration_mode ||
               o.projector_output || o.display_lines || o.silent_calibration || o.display_cross ||
               o.blending_enabled);
  EXPECT_EQ(o.width, 32);
  EXPECT_EQ(o.height, 16);
  EXPECT_DOUBLE_EQ(o.aspect_ratio, 2.5);
  EXPECT_EQ(o.background_color, (sg::sg_render_options::color{0, 0, 0, 1}));
  EXPECT_EQ(o.default_color, (sg::sg_render_options::color{1, 1, 1, 1}));
}

TEST_F(multicam_test, the_same_size_keeps_the_framebuffer_another_size_replaces_it) {
  add_camera({255, 0, 0}, true);
  draw(32, 16);
  const gl::framebuffer* kept = fx.get_framebuffer();
  ASSERT_NE(kept, nullptr);
  draw(32, 16);
  EXPECT_EQ(fx.get_framebuffer(), kept);
  draw(16, 16);
  // A new framebuffer could be given the address of the freed one, so the replacement is seen by
  // the picture's width and not by comparing pointers.
  EXPECT_EQ(fx.get_picture().get_width(), 16);
  EXPECT_EQ(fx.get_framebuffer()->get_samples(), 0);
  // Frees the framebuffer while the effect lives on; the fixture's TearDown calls it again, so a
  // second call must do no harm.
  fx.free_gl();
  EXPECT_EQ(fx.get_framebuffer(), nullptr);
}

}  // namespace
}  // namespace oxel::media::fx
