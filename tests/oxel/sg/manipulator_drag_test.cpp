// The editor's gizmo drags through the matrices of a drawn frame: which
// handle a press grabs, what each drag step changes and reports, and the
// steps that change nothing.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "oxel/gl/camera.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/math/rotation.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/object_manipulator.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "tests/oxel/sg/scene_drawing_support.h"
#include "tests/support/expect_assertions.h"

namespace oxel::sg {
namespace {

using namespace drawing_test;
using drag_point = math::vector<3, double>;
using om = object_manipulator;

constexpr double degrees_per_radian = 180.0 / 3.14159265358979323846;

// A 160 x 160 orthographic view of 40 pixels a unit, from +z, at a unit box
// in the origin: the gizmo's origin lands on pixel (80, 80), its X tip 60
// pixels right at (140, 80), its Y tip at (80, 20) and its Z tip on the
// origin; the X ring is seen edge-on as the column x = 80 and the Z ring as
// the circle of 60 pixels.
class manipulator_drag : public drawing_fixture {
 protected:
  void SetUp() override {
    drawing_fixture::SetUp();
    if (HasFatalFailure()) return;
    make_target(160, 160);
    singleton<model_library>::get_instance()->create_builtin_model("Cube Full", 24);
    box = scene.add_primitive("Cube Full", nullptr);
    ASSERT_NE(box, nullptr);
    manipulator.set_scene_graph(&scene);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2.0, 2.0, -2.0, 2.0, -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  // A frame of the gizmo, whose matrices the drags then use.
  void draw(primitive* p, int mode, int reference) {
    clear();
    manipulator.draw(p, mode, reference, 0);
  }
  // One mouse event as the editor routes it: to the mode's drag, then the
  // pointer remembered (and the handle let go on a release). The change
  // starts as `unset` so that a step that changes nothing shows.
  drag_point send(primitive* p, int state, int x, int y, int mode, int reference, bool pivot = false,
                  bool shift = false) {
    manipulator.shift_down = shift;
    drag_point change = unset;
    if (pivot) manipulator.drag_pivot(p, x, y, state, om::left_button, reference, change);
    else if (mode == om::rotate_mode) manipulator.drag_rotate(p, x, y, state, om::left_button, reference, change);
    else if (mode == om::scale_mode) manipulator.drag_scale(p, x, y, state, om::left_button, reference, change);
    else manipulator.drag_translate(p, x, y, state, om::left_button, mode, reference, change);
    if (state == om::mouse_released) manipulator.hit_handle = om::no_handle;
    manipulator.last_mouse_x = x;
    manipulator.last_mouse_y = y;
    return change;
  }

 public:

 public:
  // The pixels one world unit spans at the gizmo's origin.
  double pixels_per_unit() const { return om::handle_pixels / manipulator.handle_length; }

 protected:
  static constexpr drag_point unset{7.0, 7.0, 7.0};
  scene_graph scene;
  primitive* box = nullptr;
  object_manipulator manipulator;
};

void expect_near_drag(const drag_point& a, const drag_point& b, double tolerance) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tolerance) << "coordinate " << k;
}

math::matrix<3, 3, double> euler_turn(const drag_point& degrees) {
  return math::rotation_x(degrees.x() / degrees_per_radian) * math::rotation_y(degrees.y() / degrees_per_radian) *
         math::rotation_z(degrees.z() / degrees_per_radian);
}

void expect_near_turn(const math::matrix<3, 3, double>& a, const math::matrix<3, 3, double>& b) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a(r, c), b(r, c), 1e-6) << "(" << r << ", " << c << ")";
}

TEST_F(manipulator_drag, a_press_grabs_the_handle_or_ring_within_reach) {
  struct row {
    const char* what;
    int kind;
    int x, y;
    int handle;
  };
  const row rows[] = {
      {"20 pixels right of the X tip", om::translate_handles, 160, 80, om::x_handle},
      {"21 pixels right of the X tip", om::translate_handles, 161, 80, om::no_handle},
      {"20 pixels below the X tip", om::scale_handles, 140, 100, om::x_handle},
      {"21 pixels below the X tip", om::scale_handles, 140, 101, om::no_handle},
      {"20 pixels above the Y tip", om::translate_handles, 80, 0, om::y_handle},
      {"the centre before the Z tip on it", om::translate_handles, 82, 81, om::centre_handle},
      {"19 pixels above the X ring, as far from the Z ring", om::rotation_rings, 80, 1, om::x_handle},
      {"20 pixels above the rings", om::rotation_rings, 80, 0, om::no_handle},
      {"19 pixels right of where the Y and Z rings meet", om::rotation_rings, 159, 80, om::y_handle},
      {"on the Z ring alone", om::rotation_rings, 119, 34, om::z_handle},
  };
  draw(box, om::translate_mode, om::object_reference);
  ASSERT_NEAR(manipulator.to_screen({manipulator.handle_length, 0.0, 0.0}, false).x(), 140.0, 1e-6);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    manipulator.hit_handle = om::no_handle;
    manipulator.hit_test(r.x, r.y, r.kind);
    EXPECT_EQ(manipulator.hit_handle, r.handle);
  }
  // Only a press arms a drag: a miss leaves nothing grabbed.
  const drag_point before = box->get_translation();
  send(box, om::mouse_pressed, 10, 150, om::translate_mode, om::object_reference);
  EXPECT_EQ(send(box, om::mouse_dragged, 30, 150, om::translate_mode, om::object_reference), unset);
  EXPECT_EQ(box->get_translation(), before);
}

// Each drag from the handle at `press` by the pointer moves `moves`, with
// and without Shift: what the last step reports, and that it is what
// changed on the primitive.
TEST_F(manipulator_drag, each_step_changes_the_primitive_and_reports_new_minus_old) {
  struct row {
    const char* what;
    int mode;
    bool pivot;
    int press_x, press_y;
    std::vector<std::array<int, 2>> moves;
    bool shift;
    std::function<drag_point(const manipulator_drag&)> wanted;
    std::function<drag_point(primitive&)> value;
  };
  const auto translation = [](primitive& p) { return p.get_translation(); };
  const auto scale = [](primitive& p) { return p.get_scale(); };
  const auto rotation = [](primitive& p) { return p.get_rotation(); };
  const auto pivot = [](primitive& p) { return p.get_tco(); };
  const auto along_x = [](double v) { return [v](const manipulator_drag&) { return drag_point{v, 0.0, 0.0}; }; };
  const auto ten_pixels_x = [](const manipulator_drag& f) { return drag_point{10.0 / f.pixels_per_unit(), 0.0, 0.0}; };
  const auto ten_pixels_y = [](const manipulator_drag& f) { return drag_point{0.0, 10.0 / f.pixels_per_unit(), 0.0}; };
  // 0.01 of the move along the handle's direction (60, 0, 1) normalised.
  const double along_tip = 10.0 * 60.0 / std::sqrt(3601.0) * 0.01;
  // h = 8 x 0.25 x 0.05 = 0.1 radians, turned twice.
  const double ring_step = 0.2 * degrees_per_radian;
  const double uniform = 10.0 / std::sqrt(3.0) * 0.01;
  const row rows[] = {
      {"translate along X", om::translate_mode, false, 140, 80, {{150, 80}}, false, ten_pixels_x, translation},
      {"translate along X with Shift", om::translate_mode, false, 140, 80, {{150, 80}}, true, ten_pixels_x,
       translation},
      {"translate along Y, up", om::translate_mode, false, 80, 20, {{80, 10}}, false, ten_pixels_y, translation},
      {"translate off the axis stays on it", om::translate_mode, false, 140, 80, {{150, 70}}, false, ten_pixels_x,
       translation},
      {"scale along X", om::scale_mode, false, 140, 80, {{150, 80}}, false, along_x(along_tip), scale},
      {"scale along X with Shift", om::scale_mode, false, 140, 80, {{150, 80}}, true, along_x(along_tip * 0.01),
       scale},
      {"uniform scale to the right", om::scale_mode, false, 80, 80, {{90, 80}}, false,
       [uniform](const manipulator_drag&) { return drag_point{uniform, uniform, uniform}; }, scale},
      {"uniform scale down, as much", om::scale_mode, false, 80, 80, {{80, 90}}, false,
       [uniform](const manipulator_drag&) { return drag_point{uniform, uniform, uniform}; }, scale},
      {"rotate on the X ring", om::rotate_mode, false, 80, 1, {{88, 1}}, false, along_x(ring_step), rotation},
      {"rotate on the X ring with Shift", om::rotate_mode, false, 80, 1, {{88, 1}}, true, along_x(ring_step * 0.01),
       rotation},
      {"the pivot along X", om::translate_mode, true, 140, 80, {{150, 80}}, false, along_x(along_tip), pivot},
      {"the pivot by its centre", om::translate_mode, true, 80, 80, {{90, 80}}, false, ten_pixels_x, pivot},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    box->reset_transformation();
    box->set_tco({0.0, 0.0, 0.0});
    draw(box, r.mode, om::object_reference);
    const math::matrix<4, 4, double> placed = box->get_world_matrix(false);
    const drag_point before = r.value(*box);
    send(box, om::mouse_pressed, r.press_x, r.press_y, r.mode, om::object_reference, r.pivot, r.shift);
    ASSERT_NE(manipulator.hit_handle, om::no_handle);
    drag_point change = unset;
    for (const auto& m : r.moves)
      change = send(box, om::mouse_dragged, m[0], m[1], r.mode, om::object_reference, r.pivot, r.shift);
    send(box, om::mouse_released, r.moves.back()[0], r.moves.back()[1], r.mode, om::object_reference, r.pivot);
    EXPECT_EQ(manipulator.hit_handle, om::no_handle);
    expect_near_drag(change, r.wanted(*this), 1e-4);
    expect_near_drag(r.value(*box) - before, change, 1e-9);
    if (r.pivot) {
      // The primitive stays where it was.
      const math::matrix<4, 4, double> now = box->get_world_matrix(false);
      for (int i = 0; i < 16; ++i) EXPECT_NEAR(now.data()[i], placed.data()[i], 1e-9) << i;
    }
  }
}

TEST_F(manipulator_drag, a_world_rotate_drag_turns_about_the_world_axis) {
  const drag_point start{20.0, 30.0, 40.0};
  const math::matrix<3, 3, double> turn = math::rotation_x(0.2);
  for (const int reference : {om::world_reference, om::object_reference}) {
    SCOPED_TRACE(reference);
    box->set_rotation(start, false);
    draw(box, om::rotate_mode, reference);
    // On the X ring where it meets the Z ring, as drawn for the reference.
    const math::vector<2, double> on_ring = manipulator.to_screen({0.0, manipulator.handle_length, 0.0}, false);
    const int x = static_cast<int>(std::lround(on_ring.x())), y = static_cast<int>(std::lround(on_ring.y()));
    send(box, om::mouse_pressed, x, y, om::rotate_mode, reference);
    ASSERT_EQ(manipulator.hit_handle, om::x_handle);
    // Two steps of 0.1 radians: 0.2 radians in all, always from the
    // orientation at the press.
    send(box, om::mouse_dragged, x + 4, y, om::rotate_mode, reference);
    send(box, om::mouse_dragged, x + 8, y, om::rotate_mode, reference);
    const math::matrix<3, 3, double> wanted =
        reference == om::world_reference ? turn * euler_turn(start) : euler_turn(start) * turn;
    expect_near_turn(euler_turn(box->get_rotation()), wanted);
  }
}

TEST_F(manipulator_drag, a_point_of_interest_camera_moves_and_aims_at_its_look_at_point) {
  auto* camera = dynamic_cast<virtual_camera*>(scene.add_primitive("Virtual Camera", nullptr));
  ASSERT_NE(camera, nullptr);
  camera->set_opacity(0.0, false);
  camera->look_at({0.0, 0.0, 0.0});
  camera->point_of_interest = true;
  const drag_point eye = camera->get_current_view_control().get_position();
  draw(camera, om::translate_mode, om::world_reference);
  send(camera, om::mouse_pressed, 140, 80, om::translate_mode, om::world_reference);
  ASSERT_EQ(manipulator.hit_handle, om::x_handle);
  const drag_point change = send(camera, om::mouse_dragged, 150, 80, om::translate_mode, om::world_reference);
  expect_near_drag(change, {10.0 / pixels_per_unit(), 0.0, 0.0}, 1e-6);
  const view_control& view = camera->get_current_view_control();
  expect_near_drag(view.get_position(), eye, 1e-9);
  expect_near_drag(view.get_look_at_point(), change, 1e-6);
  // The camera itself did not move, it turned to the new point.
  expect_near_drag(camera->get_translation(), eye, 1e-9);
}

TEST_F(manipulator_drag, point_mode_picks_the_nearest_point_however_far_and_moves_it) {
  box->rebuild_vertex_info();
  draw(box, om::point_mode, om::world_reference);
  // Far off the gizmo and every point: the points nearest the top left
  // corner are the box's top left edge, seen end-on, and the first of them
  // wins.
  send(box, om::mouse_pressed, 0, 0, om::point_mode, om::world_reference);
  EXPECT_EQ(manipulator.hit_handle, om::no_handle);
  const drag_point picked = box->get_selected_point();
  expect_near_drag(drag_point{picked.x(), picked.y(), 0.0}, {-0.5, 0.5, 0.0}, 1e-9);
  ASSERT_EQ(box->get_selected_vertex_indices().size(), 1u);
  EXPECT_EQ(box->get_selected_vertex_indices()[0], box->get_sel_vertex_index());

  // The gizmo now stands on the point; its X tip moves it.
  draw(box, om::point_mode, om::world_reference);
  const math::vector<2, double> tip = manipulator.to_screen({manipulator.handle_length, 0.0, 0.0}, false);
  const int x = static_cast<int>(std::lround(tip.x())), y = static_cast<int>(std::lround(tip.y()));
  send(box, om::mouse_pressed, x, y, om::point_mode, om::world_reference);
  ASSERT_EQ(manipulator.hit_handle, om::x_handle);
  const drag_point change = send(box, om::mouse_dragged, x + 10, y, om::point_mode, om::world_reference);
  EXPECT_GT(change.x(), 0.0);
  expect_near_drag(box->get_selected_point(), picked + change, 1e-9);

  // Locked points take no drag.
  box->points_locked = true;
  const drag_point held = box->get_selected_point();
  EXPECT_EQ(send(box, om::mouse_dragged, x + 20, y, om::point_mode, om::world_reference), unset);
  expect_near_drag(box->get_selected_point(), held, 0.0);
}

TEST_F(manipulator_drag, a_null_primitive_or_another_button_changes_nothing) {
  draw(box, om::translate_mode, om::object_reference);
  drag_point change = unset;
  manipulator.drag_translate(nullptr, 140, 80, om::mouse_pressed, om::left_button, om::translate_mode,
                             om::object_reference, change);
  EXPECT_EQ(manipulator.hit_handle, om::no_handle);
  manipulator.drag_translate(box, 140, 80, om::mouse_pressed, 1, om::translate_mode, om::object_reference, change);
  EXPECT_EQ(manipulator.hit_handle, om::no_handle) << "the right button grabs nothing";
  send(box, om::mouse_pressed, 140, 80, om::translate_mode, om::object_reference);
  manipulator.drag_translate(box, 150, 80, om::mouse_dragged, 1, om::translate_mode, om::object_reference, change);
  EXPECT_EQ(change, unset);
  EXPECT_EQ(box->get_translation(), (drag_point{0.0, 0.0, 0.0}));
}

TEST_F(manipulator_drag, a_near_zero_quaternion_is_reported_and_the_drag_goes_on) {
  draw(box, om::rotate_mode, om::object_reference);
  send(box, om::mouse_pressed, 80, 1, om::rotate_mode, om::object_reference);
  ASSERT_EQ(manipulator.hit_handle, om::x_handle);
  manipulator.start_orientation = math::quaternion(0.0, 0.0, 0.0, 0.0);
  const std::uint64_t before = reported_assertion_count();
  drag_point change = unset;
  {
    const test::expect_assertions expected;
    change = send(box, om::mouse_dragged, 88, 1, om::rotate_mode, om::object_reference);
  }
  EXPECT_EQ(reported_assertion_count() - before, 1u);
  EXPECT_NE(change, unset) << "the step still sets the rotation";
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(box->get_rotation()[k]));
}

// In the marker tool mode a double click on a model vertex marks it and
// another double click unmarks it; a click selects the marker under it. The
// pick projects through the matrices the gizmo's last frame was drawn with,
// not whatever GL holds when the event comes.
TEST_F(manipulator_drag, the_marker_tool_marks_and_selects_the_vertex_under_the_pointer) {
  constexpr int marker_mode = primitive::marker_tool_mode;
  manipulator.draw(box, om::vertex_mode, 0, marker_mode);
  // The model's vertices lie a few pixels apart: the clicks keep within one
  // pixel of the chosen vertex, and "out of reach" is off the model.
  const std::vector<vector3> vertices = box->get_model_vertices_frozen(false);
  ASSERT_FALSE(vertices.empty());
  double wx = 0.0, wy = 0.0, wz = 0.0;
  gl::project_point(vertices[0].x(), vertices[0].y(), vertices[0].z(), manipulator.object_modelview,
                    manipulator.object_projection, manipulator.viewport, &wx, &wy, &wz);
  const int px = static_cast<int>(std::lround(wx - manipulator.viewport[0]));
  const int py = static_cast<int>(std::lround(manipulator.viewport[3] - (wy - manipulator.viewport[1])));
  const auto event = [&](int state, int x, int y, bool ctrl = false) {
    oglui::mouse_event e;
    e.x = x;
    e.y = y;
    e.button = om::left_button;
    e.state = state;
    e.ctrl_down = ctrl;
    return e;
  };
  // The GL matrices the event finds are another view's: the pick must not use them.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-50.0, 50.0, -50.0, 50.0, -10.0, 10.0);
  glMatrixMode(GL_MODELVIEW);

  manipulator.apply_mouse_event(box, event(om::mouse_double_clicked, px + 1, py - 1), om::vertex_mode, 0, marker_mode);
  ASSERT_EQ(box->get_ps_items().size(), 1u) << "a double click within reach marks the vertex";
  const vector3 marked = box->get_ps_items()[0].position;
  double mx = 0.0, my = 0.0, mz = 0.0;
  gl::project_point(marked.x(), marked.y(), marked.z(), manipulator.object_modelview, manipulator.object_projection,
                    manipulator.viewport, &mx, &my, &mz);
  EXPECT_NEAR(mx, wx, 0.5) << "the marker sits on the picked vertex";
  EXPECT_NEAR(my, wy, 0.5);
  EXPECT_EQ(box->get_selected_ps_item(), 0);

  struct quiet_case {
    const char* what;
    int state, dx, dy, task_mode;
    bool ctrl;
  };
  const quiet_case quiet[] = {
      {"a double click out of reach", om::mouse_double_clicked, -100 - px, -100 - py, marker_mode, false},
      {"a double click with Ctrl", om::mouse_double_clicked, 0, 0, marker_mode, true},
      {"a double click outside the marker tool", om::mouse_double_clicked, 0, 0, 0, false},
      {"a press", om::mouse_pressed, 0, 0, marker_mode, false},
  };
  for (const quiet_case& c : quiet) {
    manipulator.apply_mouse_event(box, event(c.state, px + c.dx, py + c.dy, c.ctrl), om::vertex_mode, 0, c.task_mode);
    EXPECT_EQ(box->get_ps_items().size(), 1u) << c.what << " marks nothing";
  }

  manipulator.apply_mouse_event(box, event(om::mouse_double_clicked, px, py), om::vertex_mode, 0, marker_mode);
  EXPECT_TRUE(box->get_ps_items().empty()) << "a second double click unmarks it";
  manipulator.apply_mouse_event(box, event(om::mouse_double_clicked, px, py), om::vertex_mode, 0, marker_mode);
  ASSERT_EQ(box->get_ps_items().size(), 1u);
  manipulator.apply_mouse_event(box, event(om::mouse_released, -100, -100), om::vertex_mode, 0, marker_mode);
  EXPECT_EQ(box->get_selected_ps_item(), 0) << "a click out of reach keeps the selection";
  manipulator.apply_mouse_event(box, event(om::mouse_released, px, py), om::vertex_mode, 0, marker_mode);
  EXPECT_EQ(box->get_selected_ps_item(), 0) << "a click on the marked vertex selects its marker";
}

}  // namespace
}  // namespace oxel::sg
