// The editor's gizmo: its on-screen size, where it stands for each mode and
// reference, which handles show, and the GL state it hands back.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "oxel/sg/model_library.h"
#include "oxel/sg/object.h"
#include "oxel/sg/object_manipulator.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "tests/oxel/sg/scene_drawing_support.h"

namespace oxel::sg {
namespace {

using namespace drawing_test;
using gizmo_point = math::vector<3, double>;

constexpr int gizmo_width = 160, gizmo_height = 90;
constexpr int gizmo_origin_x = 80, gizmo_origin_y = 45;

class object_manipulator_drawing : public drawing_fixture {
 protected:
  void SetUp() override {
    drawing_fixture::SetUp();
    if (HasFatalFailure()) return;
    make_target(gizmo_width, gizmo_height);
    singleton<model_library>::get_instance()->create_builtin_model("Cube Full", 24);
    box = scene.add_primitive("Cube Full", nullptr);
    ASSERT_NE(box, nullptr);
    manipulator.set_scene_graph(&scene);
    // The pixel grid's centres: the origin lands on pixel (80, 45).
    look({0.0, 0.0, 4.0}, {0.0, 0.0, 0.0});
    clear();
  }
  // The rightmost pixel of the row that passes the test, -1 when none.
  int rightmost(const std::vector<rgba>& pixels, int row, bool (*test)(const rgba&)) const {
    for (int x = gizmo_width - 1; x >= 0; --x)
      if (test(at(pixels, x, row))) return x;
    return -1;
  }

  scene_graph scene;
  primitive* box = nullptr;
  object_manipulator manipulator;
};

TEST_F(object_manipulator_drawing, the_axes_stay_sixty_pixels_long_at_any_distance) {
  std::vector<double> lengths;
  for (const double distance : {4.0, 9.0}) {
    SCOPED_TRACE(distance);
    look({0.0, 0.0, distance}, {0.0, 0.0, 0.0});
    clear();
    manipulator.draw(box, object_manipulator::translate_mode, object_manipulator::object_reference, 0);
    const std::vector<rgba> pixels = read_all();
    // The red X axis and its arrowhead end 60 pixels right of the origin.
    EXPECT_NEAR(rightmost(pixels, gizmo_origin_y, is_red) - gizmo_origin_x, 60, 1);
    lengths.push_back(manipulator.handle_length);
  }
  EXPECT_NEAR(lengths[1] / lengths[0], 9.0 / 4.0, 0.02) << "the world length follows the distance";
}

// Where the gizmo's X axis points (in eye coordinates) for a box turned a
// quarter about z: "World" keeps the world's axes except in scale mode.
TEST_F(object_manipulator_drawing, the_world_reference_aligns_the_gizmo_except_in_scale_mode) {
  box->set_rotation({0.0, 0.0, 90.0}, false);
  struct row {
    int mode;
    int reference;
    gizmo_point x_axis;
  };
  const row rows[] = {
      {object_manipulator::translate_mode, object_manipulator::world_reference, {1.0, 0.0, 0.0}},
      {object_manipulator::rotate_mode, object_manipulator::world_reference, {1.0, 0.0, 0.0}},
      {object_manipulator::scale_mode, object_manipulator::world_reference, {0.0, 1.0, 0.0}},
      {object_manipulator::translate_mode, object_manipulator::object_reference, {0.0, 1.0, 0.0}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << r.mode << " reference " << r.reference);
    manipulator.draw(box, r.mode, r.reference, 0);
    gizmo_point x{manipulator.modelview[0], manipulator.modelview[1], manipulator.modelview[2]};
    math::normalize(x);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(x[k], r.x_axis[k], 1e-6);
  }
}

// The rotate gizmo is three rings (the z ring a circle of 60 pixels about
// the origin, the x and y rings seen edge on); Ctrl alone leaves only the
// axes and the centre cube, with Shift the rings come back; mode 4 draws
// nothing.
TEST_F(object_manipulator_drawing, ctrl_shows_only_the_pivot_handles_and_mode_four_nothing) {
  struct row {
    bool ctrl, shift;
    bool ring;
  };
  const row rows[] = {{false, false, true}, {true, false, false}, {true, true, true}};
  const int ring_x = gizmo_origin_x + 42, ring_y = gizmo_origin_y + 42;  // 60 pixels at 45 degrees
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "ctrl " << r.ctrl << " shift " << r.shift);
    clear();
    manipulator.ctrl_down = r.ctrl;
    manipulator.shift_down = r.shift;
    manipulator.draw(box, object_manipulator::rotate_mode, object_manipulator::object_reference, 0);
    const std::vector<rgba> pixels = read_all();
    EXPECT_EQ(near(pixels, ring_x, ring_y, 2, is_blue), r.ring);
    EXPECT_EQ(is_yellow(at(pixels, gizmo_origin_x, gizmo_origin_y)), !r.ring) << "the centre cube";
    EXPECT_EQ(is_red(at(pixels, gizmo_origin_x + 30, gizmo_origin_y)), !r.ring) << "the x axis";
    EXPECT_EQ(is_green(at(pixels, gizmo_origin_x + 30, gizmo_origin_y)), r.ring) << "the y ring";
  }
  manipulator.ctrl_down = manipulator.shift_down = false;
  clear();
  manipulator.draw(box, object_manipulator::no_mode, object_manipulator::object_reference, 0);
  EXPECT_EQ(count(read_all(), is_lit), 0);
  manipulator.draw(nullptr, object_manipulator::translate_mode, object_manipulator::object_reference, 0);
  EXPECT_EQ(count(read_all(), is_lit), 0);
}

TEST_F(object_manipulator_drawing, the_hit_handle_is_yellow) {
  manipulator.hit_handle = object_manipulator::x_handle;
  manipulator.draw(box, object_manipulator::translate_mode, object_manipulator::object_reference, 0);
  const std::vector<rgba> pixels = read_all();
  EXPECT_NEAR(rightmost(pixels, gizmo_origin_y, is_yellow) - gizmo_origin_x, 60, 1);
  EXPECT_EQ(rightmost(pixels, gizmo_origin_y, is_red), -1);
  EXPECT_TRUE(is_green(at(pixels, gizmo_origin_x, gizmo_origin_y + 30))) << "the other axes keep their colours";
}

// In "Operation" (task mode 3) the vertices of a visible primitive are
// marked red; mode 3 draws no gizmo, so nothing else shows.
TEST_F(object_manipulator_drawing, the_operation_highlight_marks_the_vertices_of_a_visible_primitive_only) {
  manipulator.draw(box, object_manipulator::vertex_mode, object_manipulator::object_reference, 3);
  EXPECT_GT(count(read_all(), is_red), 4);
  clear();
  box->set_opacity(0.0, false);
  manipulator.draw(box, object_manipulator::vertex_mode, object_manipulator::object_reference, 3);
  EXPECT_EQ(count(read_all(), is_lit), 0);
}

// The frame the gizmo is drawn in, from an identity modelview: its origin.
gizmo_point placed_origin(object_manipulator& m, primitive* p, int reference, int mode) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  m.apply_placement(p, reference, mode);
  double gl_matrix[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, gl_matrix);
  glPopMatrix();
  return {gl_matrix[12], gl_matrix[13], gl_matrix[14]};
}

void expect_near_point(const gizmo_point& a, const gizmo_point& b) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-5) << "coordinate " << k;
}

TEST_F(object_manipulator_drawing, point_mode_stands_at_the_selected_point_plus_the_centre_offset) {
  box->set_translation({1.0, 0.0, 0.0}, false);
  box->set_rotation({0.0, 0.0, 90.0}, false);
  box->set_tco({0.1, 0.2, 0.3});
  box->set_sel_vertex_index(3);
  const gizmo_point point = box->get_selected_point();
  ASSERT_GT(math::length(point), 0.1) << "a vertex away from the origin";
  // The centre offset is taken in the primitive's turned frame.
  const gizmo_point offset{-0.2, 0.1, 0.3};
  expect_near_point(placed_origin(manipulator, box, object_manipulator::object_reference,
                                  object_manipulator::point_mode),
                    point + offset);
  expect_near_point(placed_origin(manipulator, box, object_manipulator::world_reference,
                                  object_manipulator::point_mode),
                    point + gizmo_point{0.1, 0.2, 0.3});
}

TEST_F(object_manipulator_drawing, a_point_of_interest_camera_shows_the_translate_gizmo_at_its_look_at_point) {
  auto* camera = dynamic_cast<virtual_camera*>(scene.add_primitive("Virtual Camera", nullptr));
  ASSERT_NE(camera, nullptr);
  camera->look_at({0.5, 0.25, -1.0});
  const gizmo_point eye = camera->get_current_view_control().get_position();
  const gizmo_point target = camera->get_current_view_control().get_look_at_point();
  expect_near_point(target, {0.5, 0.25, -1.0});
  expect_near_point(placed_origin(manipulator, camera, object_manipulator::object_reference,
                                  object_manipulator::translate_mode),
                    eye);
  camera->point_of_interest = true;
  for (const int reference : {object_manipulator::object_reference, object_manipulator::world_reference}) {
    SCOPED_TRACE(reference);
    expect_near_point(placed_origin(manipulator, camera, reference, object_manipulator::translate_mode), target);
  }
  // Only the translate gizmo moves.
  expect_near_point(placed_origin(manipulator, camera, object_manipulator::object_reference,
                                  object_manipulator::rotate_mode),
                    eye);
}

TEST_F(object_manipulator_drawing, every_mode_hands_back_the_matrices_and_states) {
  struct kept_state {
    std::array<double, 16> modelview{}, projection{};
    std::array<GLboolean, 3> enables{};
    std::array<double, 4> colour{};
    float point_size = 0, line_width = 0;
    bool operator==(const kept_state&) const = default;
  };
  const auto read = [] {
    kept_state s;
    glGetDoublev(GL_MODELVIEW_MATRIX, s.modelview.data());
    glGetDoublev(GL_PROJECTION_MATRIX, s.projection.data());
    s.enables = {glIsEnabled(GL_DEPTH_TEST), glIsEnabled(GL_BLEND), glIsEnabled(GL_CULL_FACE)};
    glGetDoublev(GL_CURRENT_COLOR, s.colour.data());
    glGetFloatv(GL_POINT_SIZE, &s.point_size);
    glGetFloatv(GL_LINE_WIDTH, &s.line_width);
    return s;
  };
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glColor4d(0.25, 0.5, 0.75, 1.0);
  glPointSize(3.0f);
  glLineWidth(1.5f);
  const kept_state before = read();
  for (int task : {0, 3})
    for (int mode = 0; mode <= 5; ++mode) {
      manipulator.draw(box, mode, object_manipulator::object_reference, task);
      EXPECT_TRUE(read() == before) << "task " << task << " mode " << mode;
    }
}

TEST(object_manipulator, unprojecting_inverts_the_projection_and_leaves_the_point_for_an_empty_viewport) {
  // A view 4 in front of the origin: identity projection scaled, translated modelview.
  const double modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5, -0.25, -4, 1};
  const double projection[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1.02, -1, 0, 0, -0.2, 0};
  const int viewport[4] = {10, 20, 100, 50};
  // The window point of (0.3, 0.4, 0.5), then back.
  gl::vector3d window{};
  gl::project_point(0.3, 0.4, 0.5, modelview, projection, viewport, &window[0], &window[1], &window[2]);
  gizmo_point back{0.0, 0.0, 0.0};
  object_manipulator::unproject(window[0], window[1], window[2], modelview, projection, viewport, back);
  expect_near_point(back, {0.3, 0.4, 0.5});
  gizmo_point untouched{7.0, 8.0, 9.0};
  const int empty[4] = {0, 0, 0, 50};
  object_manipulator::unproject(window[0], window[1], window[2], modelview, projection, empty, untouched);
  expect_near_point(untouched, {7.0, 8.0, 9.0});
}

}  // namespace
}  // namespace oxel::sg
