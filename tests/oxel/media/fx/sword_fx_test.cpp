#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/media/fx/fx_gl_registry.h"
#include "oxel/media/fx/sword_fx.h"
#include "tests/oxel/media/fx/filter_test_support.h"
#include "tests/oxel/media/fx/fx_test_support.h"

// The sword effect: its trail over frame steps, what it draws in each draw
// mode, its panel events and the "shine" effect it steers.
namespace oxel::media::fx {
namespace {

using test::rgba_f;

constexpr int sw_side = 16;

class sword_fx_test : public test::filter_test {
 protected:
  // One frame drawn under the unit view hosts set up.
  static std::vector<rgba_f> unit_frame(sword_fx& fx) {
    shader_target target(sw_side, sw_side, false);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    fx.process(sw_side, sw_side);
    return target.read();
  }
  // Twenty frame steps with the blade across the picture, rising.
  static void sweep(sword_fx& fx) {
    for (int i = 0; i < 20; ++i) {
      sword_fx::blade b;
      b.first = {0.1, i / 19.0, 0.0};
      b.second = {0.9, i / 19.0, 0.0};
      fx.set_blade(b);
      fx.update(16);
    }
  }
  static float reddest(const std::vector<rgba_f>& picture) {
    float top = 0.0f;
    for (const rgba_f& p : picture) top = std::max(top, p[0]);
    return top;
  }
};

TEST_F(sword_fx_test, a_new_effect_draws_its_trail_as_polygons_until_its_parameters_are_applied) {
  sword_fx fx;
  fx.init();
  EXPECT_EQ(fx.get_parameter(24).value, -1);
  EXPECT_EQ(fx.get_draw_mode(), 0);
  fx.temporal = 20;
  sweep(fx);
  ASSERT_EQ(fx.get_trail().size(), 20u);
  const std::vector<rgba_f> polygons = unit_frame(fx);
  // The newest entries brightest: (18 / 20)^3 of red near the top.
  EXPECT_GT(reddest(polygons), 150.0f);
  EXPECT_LT(polygons[1 * sw_side + 8][0], 5.0f);  // the oldest, black
  // Applied: "Do Not Draw", and "temporal" 1 cuts the trail at the next step.
  fx.apply_parameters();
  EXPECT_EQ(fx.get_draw_mode(), -1);
  EXPECT_EQ(reddest(unit_frame(fx)), 0.0f);
  fx.update(16);
  EXPECT_EQ(fx.get_trail().size(), 1u);
  EXPECT_FALSE(fx.get_blade().tracked);
  fx.release_gl_resources();
}

TEST_F(sword_fx_test, lines_follow_the_tips_and_a_long_trail_from_a_show_is_held) {
  sword_fx fx;
  fx.init();
  fx.set_parameter_value(24, 1, true);
  fx.set_parameter_value(5, 20, true);
  sweep(fx);
  const std::vector<rgba_f> lines = unit_frame(fx);
  // Only the tips' column (x 0.9) is drawn.
  EXPECT_GT(lines[14 * sw_side + 14][0], 100.0f);
  EXPECT_EQ(lines[14 * sw_side + 8][0], 0.0f);
  fx.set_parameter_value(5, 1e9, true);
  EXPECT_EQ(fx.temporal, 20);
  fx.release_gl_resources();
}

TEST_F(sword_fx_test, a_slider_event_changes_parameter_and_member_yet_is_reported_unused) {
  sword_fx fx;
  fx.set_ui_id_base(1000);
  oglui::event e(12, 1003, 7.0);
  std::vector<fx_parameter*> changed;
  EXPECT_FALSE(fx.on_panel_event(e, changed));
  EXPECT_EQ(fx.get_parameter(3).value, 7.0);
  EXPECT_EQ(fx.point_size, 7.0);
}

TEST_F(sword_fx_test, the_blade_tip_steers_the_first_shine_effect) {
  test::probe_fx shine("shine", 0);
  shine.add_parameter(fx_parameter("x", 1, fx_parameter_type::slider, 0, 0, 1, 0, ""));
  shine.add_parameter(fx_parameter("y", 2, fx_parameter_type::slider, 0, 0, 1, 0, ""));
  singleton<fx_gl_registry>::get_instance()->add(&shine);
  sword_fx fx;
  fx.init();
  sword_fx::blade b;
  b.second = {0.75, 0.25, 0.0};
  fx.set_blade(b);
  unit_frame(fx);
  EXPECT_NEAR(shine.get_parameter(1).value, 0.75, 1e-9);
  EXPECT_NEAR(shine.get_parameter(2).value, 0.25, 1e-9);
  singleton<fx_gl_registry>::get_instance()->remove(&shine);
  fx.release_gl_resources();
}

}  // namespace
}  // namespace oxel::media::fx
