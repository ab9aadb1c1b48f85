// The editor's calibration pick on a device's view, the nearest-point pick
// in pixels, the closest-point matching step and the manipulator's drag.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/camera.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/io/artnet.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/point_matching.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/support/dmx_fixture.h"

namespace oxel::sg {
namespace {

using vec3 = math::vector<3, double>;

// A flat model of four corners from (-1, -1, 0) to (1, 2, 0) under a name.
void add_square_model(const std::string& name) {
  auto square = std::make_shared<mesh_model>();
  for (const vec3& p : {vec3{-1.0, -1.0, 0.0}, vec3{1.0, -1.0, 0.0}, vec3{1.0, 2.0, 0.0}, vec3{-1.0, 2.0, 0.0}})
    square->add_vertex(p);
  square->add_quad(0, 1, 2, 3);
  square->compute_bounding_box();
  singleton<model_library>::get_instance()->name_model(*square, name);
  singleton<model_library>::get_instance()->add_model(square);
}

// A projector whose current view refers to a square object; the editor
// looks from (0, 0, 5) at the origin through a 100 x 100 viewport, the
// device from (0.5, 0, 3) through its own 64 x 48 viewport.
class calibration_picking : public ::testing::Test {
 protected:
  void SetUp() override {
    add_square_model("pick_square");
    add_square_model("Plane");
    window = gl::test::make_current_window(0, 0, 64);
    make_device("Projector");
    modelview = sg_ui::look_at_matrix({0.0, 0.0, 5.0}, {0.0, 0.0, 0.0});
    projection = sg_ui::perspective_matrix(53.0, 1.0, 0.1, 100.0);
    scene.primary_manipulator_.set_scene_graph(&scene);
  }
  // The fixtures a case adds are the process's: the next test's lists would show them.
  void TearDown() override { singleton<io::artnet>::get_instance()->get_fixture_manager().clear(); }
  void make_device(const std::string& kind) {
    device = scene.add_primitive(kind, nullptr);
    ASSERT_NE(device, nullptr);
    ASSERT_NE(device->get_current_projector_key(), nullptr);
    glViewport(0, 0, 64, 48);
    view().set_position({0.5, 0.0, 3.0});
    view().aim_at({0.0, 0.0, 0.0});
    view().view_aspect_ratio = 64.0 / 48.0;
    view().capture_gl_matrices(math::matrix<4, 4, double>::identity());
  }
  view_control& view() { return *device->get_current_projector_key()->get_current_view(); }
  calibration::calibration_3d_interface& calibration() { return view().get_calib_interface(); }
  // Gives the view a reference object of that model, its corners loaded as points.
  primitive* refer_to(const std::string& model) {
    primitive* reference = scene.add_primitive(model, nullptr);
    view().set_reference_primitive(reference, true);
    return reference;
  }
  // Where the editor camera shows a world point, normalised with y downwards.
  std::array<double, 2> editor_mouse(const vec3& p) {
    double x = 0.0, y = 0.0, z = 0.0;
    gl::project_point(p.x(), p.y(), p.z(), modelview.data(), projection.data(), viewport, &x, &y, &z);
    return {x / 100.0, 1.0 - y / 100.0};
  }
  bool pick(const std::array<double, 2>& mouse, bool set_pixel, bool vertices) {
    return scene.primary_manipulator_.pick_calibration_point(device, mouse, set_pixel, vertices, modelview.data(),
                                                             projection.data(), viewport, view());
  }

  scene_graph scene;
  primitive* device = nullptr;
  std::unique_ptr<gl::gl_window> window;
  std::array<double, 16> modelview{};
  std::array<double, 16> projection{};
  int viewport[4] = {0, 0, 100, 100};
};

TEST_F(calibration_picking, a_click_away_from_every_point_picks_nothing_and_changes_nothing) {
  refer_to("pick_square");
  calibration().set_current_point(2);
  // The threshold is 2 / (100 + 100) in squared normalised units: 0.1 away
  // from the projection of corner 0 is outside it.
  std::array<double, 2> mouse = editor_mouse({-1.0, -1.0, 0.0});
  mouse[0] -= 0.1;
  EXPECT_FALSE(pick(mouse, true, true));
  EXPECT_EQ(calibration().current_point, 2);
  EXPECT_EQ(calibration().get_active_point_count(), 0);
  EXPECT_EQ(calibration().get_points_3d(false).size(), 4u);
  // Without a reference in the scene nothing is picked either.
  view().set_prim_ref_id(99);
  EXPECT_FALSE(pick(editor_mouse({-1.0, -1.0, 0.0}), true, false));
}

TEST_F(calibration_picking, an_unsolved_view_takes_the_pixel_from_the_device_and_a_second_pick_deactivates) {
  refer_to("pick_square");
  const vec3 corner{1.0, 2.0, 0.0};
  ASSERT_TRUE(pick(editor_mouse(corner), true, false));
  // The corners are held in the order of their azimuth.
  const std::vector<vec3> corners = calibration().get_points_3d(true);
  const auto at = std::find(corners.begin(), corners.end(), corner);
  ASSERT_NE(at, corners.end());
  EXPECT_EQ(calibration().current_point, static_cast<int>(at - corners.begin()));
  ASSERT_TRUE(calibration().is_current_point_active());
  const vec3 own = view().project_point(corner);
  const vec3 pixel = calibration().get_current_pixel();
  EXPECT_NEAR(pixel.x(), own.x() / 64.0, 1e-9) << "the device's own projection, not the editor's";
  EXPECT_NEAR(pixel.y(), 1.0 - own.y() / 48.0, 1e-9);
  EXPECT_GT(std::abs(pixel.x() - editor_mouse(corner)[0]), 0.01);
  // Picked again with the set-pixel flag the point is let go; a third pick
  // takes it again; without the flag only the current point changes.
  ASSERT_TRUE(pick(editor_mouse(corner), true, false));
  EXPECT_FALSE(calibration().is_current_point_active());
  ASSERT_TRUE(pick(editor_mouse(corner), true, false));
  EXPECT_TRUE(calibration().is_current_point_active());
  ASSERT_TRUE(pick(editor_mouse({-1.0, -1.0, 0.0}), false, false));
  EXPECT_EQ(calibration().get_points_3d(true)[static_cast<std::size_t>(calibration().current_point)],
            (vec3{-1.0, -1.0, 0.0}));
  EXPECT_EQ(calibration().get_active_point_count(), 1);
}

TEST_F(calibration_picking, a_model_vertex_becomes_one_new_inactive_current_point) {
  primitive* reference = scene.add_primitive("pick_square", nullptr);
  reference->set_translation({0.5, 0.0, 0.0}, false);
  view().set_reference_primitive(reference, false);
  ASSERT_EQ(calibration().get_points_3d(false).size(), 0u);
  ASSERT_TRUE(pick(editor_mouse({1.5, -1.0, 0.0}), true, true));
  ASSERT_EQ(calibration().get_points_3d(false).size(), 1u);
  EXPECT_EQ(calibration().current_point, 0);
  EXPECT_FALSE(calibration().is_current_point_active());
  const vec3 stored = calibration().get_points_3d(false)[0];
  EXPECT_NEAR(stored.x(), 1.0, 1e-9) << "the vertex in the model's own coordinates";
  EXPECT_NEAR(stored.y(), -1.0, 1e-9);
}

TEST_F(calibration_picking, a_point_of_a_plane_takes_its_place_in_the_planes_box_with_y_flipped) {
  refer_to("Plane");
  ASSERT_TRUE(pick(editor_mouse({1.0, -1.0, 0.0}), true, false));
  const vec3 pixel = calibration().get_current_pixel();
  EXPECT_DOUBLE_EQ(pixel.x(), 1.0);
  EXPECT_DOUBLE_EQ(pixel.y(), 1.0);
  ASSERT_TRUE(pick(editor_mouse({-1.0, 2.0, 0.0}), true, false));
  EXPECT_DOUBLE_EQ(calibration().get_current_pixel().x(), 0.0);
  EXPECT_DOUBLE_EQ(calibration().get_current_pixel().y(), 0.0);
}

TEST_F(calibration_picking, a_moving_light_binds_the_pixel_to_its_fixture_and_is_driven_to_it) {
  auto* fixtures = &singleton<io::artnet>::get_instance()->get_fixture_manager();
  // Pan and tilt in degrees: the pixel is their place within the ranges.
  io::dmx::artnet_fixture fixture = test::dmx_fixture(7301, {{3, 0, -270, 270, 135}, {4, 2, -135, 135, -67.5}});
  test::add_fixture(*fixtures, fixture);
  make_device("Moving Light");
  device->get_current_projector_key()->fix_id = 7301;
  refer_to("pick_square");
  ASSERT_TRUE(pick(editor_mouse({1.0, 2.0, 0.0}), true, false));
  EXPECT_DOUBLE_EQ(calibration().get_current_pixel().x(), 0.75);
  EXPECT_DOUBLE_EQ(calibration().get_current_pixel().y(), 0.75) << "tilt upward";
  EXPECT_DOUBLE_EQ(singleton<io::artnet>::get_instance()->get_fixture_pan(7301), 135.0);
  EXPECT_DOUBLE_EQ(singleton<io::artnet>::get_instance()->get_fixture_tilt(7301), -67.5);
}

// In Calibration the editor's 3D view hands a Ctrl press to the pick on
// the shown device, through the calibration overlay's matrices: the point
// becomes current, the press records one undo step that gives the earlier
// point back, and no pixel pick is asked for. In Modeling the same press
// only asks for the pixel pick; a press without Ctrl picks nothing.
TEST_F(calibration_picking, a_ctrl_press_in_the_calibration_view_picks_the_shown_devices_point_with_undo) {
  refer_to("pick_square");
  undo_manager& undo = *singleton<undo_manager>::get_instance();
  undo.clear();
  sg_ui& editor = scene.sg_ui_;
  editor.ui_id_base = 120000000;
  editor.sg_tm = 3;
  editor.set_selected_calibration_display(device->get_id());
  object_manipulator& overlay = scene.secondary_manipulator_;
  std::copy(modelview.begin(), modelview.end(), overlay.modelview);
  std::copy(projection.begin(), projection.end(), overlay.projection);
  std::copy(std::begin(viewport), std::end(viewport), overlay.viewport);
  const vec3 corner{1.0, 2.0, 0.0};
  const std::vector<vec3> corners = calibration().get_points_3d(true);
  const int corner_index = static_cast<int>(std::find(corners.begin(), corners.end(), corner) - corners.begin());
  ASSERT_LT(corner_index, 4);
  calibration().set_current_point((corner_index + 1) % 4);
  const std::array<double, 2> at = editor_mouse(corner);
  const auto press = [&](bool ctrl) {
    editor.pick_requested = false;
    editor.on_view_mouse_event(oglui::mouse_event(static_cast<int>(at[0] * 100.0), static_cast<int>(at[1] * 100.0),
                                                  100, 100, 0, 0, 120000032, "", ctrl, false, false));
    editor.on_view_mouse_event(oglui::mouse_event(static_cast<int>(at[0] * 100.0), static_cast<int>(at[1] * 100.0),
                                                  100, 100, 0, 1, 120000032, "", false, false, false));
  };
  const struct {
    int task_mode;
    bool ctrl;
    bool picks;
  } cases[] = {{0, true, false}, {1, false, false}, {1, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "task mode " << c.task_mode << ", ctrl " << c.ctrl);
    editor.task_mode = c.task_mode;
    press(c.ctrl);
    EXPECT_EQ(calibration().current_point, c.picks ? corner_index : (corner_index + 1) % 4);
    EXPECT_EQ(editor.pick_requested, c.ctrl && !c.picks) << "the pixel pick only when the point pick was not";
    EXPECT_EQ(undo.get_undo_count(), c.picks ? 1u : 0u);
  }
  EXPECT_FALSE(calibration().is_current_point_active()) << "a press picks without activating";
  undo.undo();
  EXPECT_EQ(calibration().current_point, (corner_index + 1) % 4) << "the undo gives the earlier point back";
  undo.clear();
}

TEST(pick_nearest_projected_point, the_nearest_point_within_the_distance_and_the_first_of_a_tie) {
  const auto modelview = sg_ui::look_at_matrix({0.0, 0.0, 5.0}, {0.0, 0.0, 0.0});
  const auto projection = sg_ui::perspective_matrix(53.0, 1.0, 0.1, 100.0);
  const int viewport[4] = {10, 20, 100, 100};
  const auto pick = [&](double x, double y, double limit, const std::vector<vec3>& points) {
    return pick_nearest_projected_point(x, y, limit, points, modelview.data(), projection.data(), viewport);
  };
  EXPECT_EQ(pick(50.0, 50.0, 100.0, {}), -1);
  // The origin shows at the viewport's centre (mouse pixels count from its
  // top left corner); points that project onto one pixel tie.
  const std::vector<vec3> tie{{0.5, 0.0, 0.0}, {0.5, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
  EXPECT_EQ(pick(50.0, 50.0, 100.0, tie), 2);
  EXPECT_EQ(pick(60.0, 50.0, 100.0, tie), 0);
  EXPECT_EQ(pick(50.0, 30.0, 5.0, tie), -1) << "no point within 5 pixels";
  EXPECT_EQ(pick(50.0, 30.0, 25.0, tie), 2);
}

TEST(point_matcher, matches_every_source_to_its_nearest_target_and_keeps_the_pairs_together) {
  const unsigned seed = 1103;
  std::srand(seed);
  std::vector<vec3> targets;
  for (int i = 0; i < 400; ++i)
    targets.push_back({std::rand() % 1000 * 0.01, std::rand() % 1000 * 0.01, std::rand() % 1000 * 0.01});
  const math::kd_tree tree(targets);
  const auto nearest = [&](const vec3& p) {
    std::size_t best = 0;
    for (std::size_t j = 1; j < targets.size(); ++j)
      if (math::length(targets[j] - p) < math::length(targets[best] - p)) best = j;
    return best;
  };
  for (const std::size_t count : {std::size_t{50}, std::size_t{1500}}) {
    SCOPED_TRACE(::testing::Message() << count << " sources, seed " << seed);
    std::vector<vec3> source;
    for (std::size_t i = 0; i < count; ++i)
      source.push_back({std::rand() % 1200 * 0.01 - 1.0, std::rand() % 1000 * 0.01, std::rand() % 1000 * 0.01});
    point_matcher matcher;
    matcher.source_indices = {99};
    matcher.run_step(source, tree, 0.0);
    ASSERT_EQ(matcher.source_indices.size(), count) << "a maximum distance of 0 accepts any nearest target";
    ASSERT_EQ(matcher.target_indices.size(), count);
    std::vector<bool> seen(count, false);
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t i = matcher.source_indices[k];
      ASSERT_LT(i, count);
      EXPECT_FALSE(seen[i]);
      seen[i] = true;
      EXPECT_DOUBLE_EQ(math::length(targets[matcher.target_indices[k]] - source[i]),
                       math::length(targets[nearest(source[i])] - source[i]));
    }
  }
  // Only the targets within the distance are taken.
  point_matcher near_only;
  near_only.run_step({{100.0, 100.0, 100.0}, targets[3]}, tree, 0.5);
  EXPECT_EQ(near_only.source_indices, (std::vector<std::size_t>{1}));
  EXPECT_EQ(near_only.target_indices, (std::vector<std::size_t>{3}));
}

TEST(object_manipulator, the_drag_amount_is_the_move_along_the_axis_direction_scaled) {
  object_manipulator m;
  m.axis_screen_dir = {0.6, -0.8, 0.0};
  m.last_mouse_x = 100;
  m.last_mouse_y = 50;
  EXPECT_DOUBLE_EQ(m.axis_drag_amount(110, 40), (10 * 0.6 + -10 * -0.8) * 0.01);
  m.shift_down = true;
  EXPECT_DOUBLE_EQ(m.axis_drag_amount(110, 40), (10 * 0.6 + -10 * -0.8) * 0.0001);
  EXPECT_DOUBLE_EQ(m.axis_drag_amount(100, 50), 0.0);
}

}  // namespace
}  // namespace oxel::sg
