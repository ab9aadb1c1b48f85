#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/media/fx/fx_gl_registry.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/sword_fx.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "tests/oxel/media/fx/filter_test_support.h"
#include "tests/oxel/media/fx/fx_test_support.h"

// The sword effect: its trail over frame steps, what it draws in each draw
// mode, its panel events and the "shine" effect it steers.
namespace oxel::media::fx {
namespace {

using test::rgba_f;

constexpr int sw_side = 16;

// A "shine" effect with the x (1) and y (2) the sword steers, both at 0.5,
// in the registry until it goes.
struct registered_shine {
  registered_shine() {
    fx.add_parameter(fx_parameter("x", 1, fx_parameter_type::slider, 0.5, 0, 1, 0.5, ""));
    fx.add_parameter(fx_parameter("y", 2, fx_parameter_type::slider, 0.5, 0, 1, 0.5, ""));
    singleton<fx_gl_registry>::get_instance()->add(&fx);
  }
  ~registered_shine() { singleton<fx_gl_registry>::get_instance()->remove(&fx); }
  registered_shine(const registered_shine&) = delete;
  registered_shine& operator=(const registered_shine&) = delete;
  double x() const { return fx.get_parameter(1).value; }
  double y() const { return fx.get_parameter(2).value; }
  test::probe_fx fx{"shine", 0};
};

class sword_fx_test : public test::filter_test {
 protected:
  // One frame drawn under the unit view hosts set up.
  static std::vector<rgba_f> unit_frame(sword_fx& fx, int side = sw_side) {
    shader_target target(side, side, false);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    fx.process(side, side);
    return target.read();
  }
  // Twenty frame steps with the blade across the picture, rising to `top`.
  static void sweep(sword_fx& fx, double top = 1.0) {
    for (int i = 0; i < 20; ++i) {
      sword_fx::blade b;
      b.first = {0.1, i / 19.0 * top, 0.0};
      b.second = {0.9, i / 19.0 * top, 0.0};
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
  const registered_shine shine;
  sword_fx fx;
  fx.init();
  sword_fx::blade b;
  b.second = {0.75, 0.25, 0.0};
  fx.set_blade(b);
  unit_frame(fx);
  EXPECT_NEAR(shine.x(), 0.75, 1e-9);
  EXPECT_NEAR(shine.y(), 0.25, 1e-9);
  fx.release_gl_resources();
}


TEST_F(sword_fx_test, the_trail_keeps_the_last_temporal_blades_and_each_step_waits_for_a_new_blade) {
  sword_fx fx;
  fx.set_parameter_value(5, 3, true);
  for (int i = 0; i < 6; ++i) {
    sword_fx::blade b;
    b.second = {static_cast<double>(i), 0.0, 0.0};
    b.tracked = true;
    fx.set_blade(b);
    fx.update(16);
    EXPECT_EQ(fx.get_trail().size(), static_cast<std::size_t>(std::min(i + 1, 3)));
    EXPECT_FALSE(fx.get_blade().tracked);
  }
  // The oldest went first: the last three blades, oldest first.
  EXPECT_EQ(fx.get_trail().front().second[0], 3.0);
  EXPECT_EQ(fx.get_trail().back().second[0], 5.0);
}

// A trail across the lower half (rising to y 0.5) and a blade across the
// upper half, in each draw mode.
TEST_F(sword_fx_test, each_draw_mode_draws_its_trail_and_only_do_not_draw_hides_the_blade) {
  struct row {
    int mode;
    bool polygons, lines, blade;
  };
  const row rows[] = {{-1, false, false, false}, {0, true, false, true}, {1, false, true, true}, {2, true, true, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "draw mode " << r.mode);
    sword_fx fx;
    fx.init();
    fx.set_parameter_value(24, r.mode, true);
    fx.set_parameter_value(5, 20, true);
    sweep(fx, 0.5);
    sword_fx::blade b;
    b.first = {0.1, 0.8, 0.0};
    b.second = {0.5, 0.8, 0.0};
    b.tracked = true;
    fx.set_blade(b);
    const std::vector<rgba_f> out = unit_frame(fx);
    EXPECT_EQ(out[6 * sw_side + 8][0] > 30.0f, r.polygons) << "inside the trail's band";
    EXPECT_EQ(out[6 * sw_side + 14][0] > 30.0f, r.lines) << "on the tips' path, just right of the polygons";
    EXPECT_EQ(out[12 * sw_side + 4][0], r.blade ? 255.0f : 0.0f) << "on the blade";
    EXPECT_EQ(out[12 * sw_side + 12][0], 0.0f) << "beyond the blade's end";
    fx.release_gl_resources();
  }
}

TEST_F(sword_fx_test, only_the_first_of_two_shine_effects_follows_the_tip_and_none_is_not_needed) {
  sword_fx fx;
  fx.init();
  sword_fx::blade b;
  b.second = {0.75, 0.25, 0.0};
  fx.set_blade(b);
  unit_frame(fx);  // no shine: nothing to steer
  const registered_shine first;
  const registered_shine second;
  unit_frame(fx);
  EXPECT_NEAR(first.x(), 0.75, 1e-9);
  EXPECT_NEAR(first.y(), 0.25, 1e-9);
  EXPECT_EQ(second.x(), 0.5);
  EXPECT_EQ(second.y(), 0.5);
  fx.release_gl_resources();
}

// A scene held by the effect factory: a virtual camera at (0, 0, 2) looking
// at the origin with a square 90 degree view, and a projector.
class sword_scene_test : public sword_fx_test {
 protected:
  void SetUp() override {
    sword_fx_test::SetUp();
    if (HasFatalFailure()) return;
    scene = std::make_unique<sg::scene_graph>();
    camera = dynamic_cast<sg::virtual_camera*>(scene->add_primitive("Virtual Camera", nullptr));
    ASSERT_NE(camera, nullptr);
    camera->get_current_view_control().set_view_fovy(90.0);
    camera->get_current_view_control().view_aspect_ratio = 1.0;
    projector_id = scene->add_primitive("Projector", nullptr)->get_id();
    singleton<light_fx_factory>::get_instance()->scene = scene.get();
  }
  void TearDown() override {
    singleton<light_fx_factory>::get_instance()->scene = nullptr;
    scene.reset();
    sword_fx_test::TearDown();
  }
  std::unique_ptr<sg::scene_graph> scene;
  sg::virtual_camera* camera = nullptr;
  std::int32_t projector_id = -1;
};

// The blade from (-1, 0.3, 0) to (1, 0.3, 0): through the camera it spans the
// middle half of row 18 of 32 (y 0.575); in the current unit view it is row
// 9 (y 0.3), cut at the left edge.
TEST_F(sword_scene_test, the_blade_is_seen_through_the_chosen_virtual_camera_and_else_in_the_current_view) {
  constexpr int side = 32;
  struct row {
    const char* what;
    int camera_id;  // -2: no scene
    bool through_camera;
  };
  const row rows[] = {{"the virtual camera", camera->get_id(), true},
                      {"a projector", projector_id, false},
                      {"no primitive", 999, false},
                      {"no scene", -2, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    singleton<light_fx_factory>::get_instance()->scene = r.camera_id == -2 ? nullptr : scene.get();
    sword_fx fx;
    fx.init();
    fx.set_parameter_value(24, 1, true);
    fx.set_parameter_value(30, r.camera_id == -2 ? camera->get_id() : r.camera_id, true);
    sword_fx::blade b;
    b.first = {-1.0, 0.3, 0.0};
    b.second = {1.0, 0.3, 0.0};
    b.tracked = true;
    fx.set_blade(b);
    const std::vector<rgba_f> out = unit_frame(fx, side);
    const auto red = [&](int x, int y) { return out[static_cast<std::size_t>(y * side + x)][0] == 255.0f; };
    if (r.through_camera) {
      EXPECT_TRUE(red(10, 18));
      EXPECT_TRUE(red(22, 18));
      EXPECT_FALSE(red(5, 18)) << "left of the projected start";
      EXPECT_FALSE(red(27, 18)) << "right of the projected end";
      EXPECT_FALSE(red(16, 9));
    } else {
      EXPECT_TRUE(red(2, 9));
      EXPECT_TRUE(red(16, 9));
      EXPECT_FALSE(red(16, 18));
    }
    fx.release_gl_resources();
  }
}

// Through the camera the tip (1, 0.3, 0) lands at (0.75, 0.575); a tip in
// the camera's own plane (z 2) has w 0 and leaves the shine where it was.
TEST_F(sword_scene_test, the_shine_follows_the_tip_seen_by_the_camera_and_stays_when_it_has_no_place) {
  const registered_shine shine;
  sword_fx fx;
  fx.init();
  fx.set_parameter_value(30, camera->get_id(), true);
  sword_fx::blade b;
  b.second = {1.0, 0.3, 0.0};
  fx.set_blade(b);
  unit_frame(fx, 16);
  EXPECT_NEAR(shine.x(), 0.75, 1e-6);
  EXPECT_NEAR(shine.y(), 0.575, 1e-6);
  for (const double x : {0.0, 1.0}) {
    b.second = {x, 0.3, 2.0};
    fx.set_blade(b);
    unit_frame(fx, 16);
    EXPECT_NEAR(shine.x(), 0.75, 1e-6) << x;
    EXPECT_NEAR(shine.y(), 0.575, 1e-6) << x;
  }
  std::ostringstream saved;
  shine.fx.write(saved);
  EXPECT_EQ(saved.str().find("inf"), std::string::npos);
  EXPECT_EQ(saved.str().find("nan"), std::string::npos);
  fx.release_gl_resources();
}

// Parameter 30 lists the scene's cameras by label and id, its range widened
// to ids beyond its declared 0 to 50; without a scene it stays as it was.
TEST_F(sword_scene_test, the_camera_list_holds_the_scenes_virtual_cameras_with_the_range_widened) {
  sword_fx fx;
  singleton<light_fx_factory>::get_instance()->scene = nullptr;
  fx.refresh_parameter_choices();
  EXPECT_TRUE(fx.get_parameter(30).combo_items.empty());
  singleton<light_fx_factory>::get_instance()->scene = scene.get();
  while (scene->add_primitive("Null", nullptr)->get_id() < 60) {
  }
  sg::primitive* far = scene->add_primitive("Virtual Camera", nullptr);
  far->set_label("far camera");
  fx.refresh_parameter_choices();
  fx.refresh_parameter_choices();  // refilled, not appended
  const fx_parameter list = fx.get_parameter(30);
  const std::vector<int> ids = scene->get_virtual_camera_ids();
  const std::vector<std::string> labels = scene->get_virtual_camera_labels();
  ASSERT_EQ(ids.size(), 3u) << "the camera, the projector and the far camera";
  ASSERT_EQ(list.combo_items.size(), 3u);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(list.combo_items[i].id, ids[i]);
    EXPECT_EQ(list.combo_items[i].name, labels[i]);
  }
  EXPECT_EQ(list.combo_items[2].name, "far camera");
  EXPECT_EQ(list.max_value, far->get_id());
  EXPECT_LE(list.min_value, 0);
  // The far camera can be chosen: its id is not held to the old range.
  fx.set_parameter_value(30, far->get_id(), true);
  EXPECT_EQ(fx.virtual_camera_id, far->get_id());
}

}  // namespace
}  // namespace oxel::media::fx
