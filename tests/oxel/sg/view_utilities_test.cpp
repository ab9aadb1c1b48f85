// The small view operations the renderer, the editor and the effects share:
// a view's camera-to-world pose, ending a drawing through a camera, copying
// a view, and a mesh's cached display list.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "oxel/math/matrix.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/view_control.h"
#include "oxel/sg/virtual_camera.h"
#include "tests/oxel/gl/texture_test_support.h"

namespace oxel::sg {
namespace {

using vector3 = view_control::vector3;
using matrix34 = view_control::matrix34;
constexpr double pi = std::numbers::pi;

// A frame turned a quarter about z (its x axis is the world's y) at (1, 2, 3).
matrix34 turned_frame() {
  matrix34 f;
  const double rows[3][4] = {{0, -1, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 3}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) f(r, c) = rows[r][c];
  return f;
}

vector3 frame_axis(const matrix34& f, int column, double sign) {
  return vector3{f(0, column), f(1, column), f(2, column)} * sign;
}

TEST(view_utilities, the_view_matrix_is_the_frame_turned_by_pan_then_tilt_at_the_frame_eye) {
  const matrix34 frame = turned_frame();
  struct row {
    double pan, tilt;
    int axis;  // the frame axis the view's forward (-z) becomes
    double sign;
  };
  const row rows[] = {
      {0.0, 0.0, 2, -1.0},           // the frame itself
      {pi / 2, 0.0, 0, -1.0},        // pan a quarter: towards -x of the frame
      {-pi / 2, 0.0, 0, 1.0},        // and the other way
      {0.0, pi / 2, 1, 1.0},         // tilt a quarter: up the frame's y
      {pi / 2, pi / 2, 1, 1.0},      // tilt after pan: still up
      {pi, 0.0, 2, 1.0},             // a half turn looks back
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "pan " << r.pan << ", tilt " << r.tilt);
    view_control view;
    view.set_frame(frame);
    view.set_pan_tilt(r.pan, r.tilt);
    const matrix34 m = view.get_view_matrix();
    const vector3 forward = m.transform_vector({0.0, 0.0, -1.0});
    const vector3 expected = frame_axis(frame, r.axis, r.sign);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(forward[k], expected[k], 1e-12) << k;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(m(k, 3), frame(k, 3)) << "the eye stays";
  }
  view_control plain;
  plain.set_frame(frame);
  EXPECT_EQ(plain.get_view_matrix(), frame) << "pan = tilt = 0 gives the frame unchanged";
}

TEST(view_utilities, a_copied_view_keeps_a_calibration_and_a_fixture_record_of_its_own) {
  view_control view;
  view.get_calib_interface().set_points({{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}}, false);
  view.add_visibility_id(5);
  view.pan = 0.25;
  view_control copy(view);
  EXPECT_EQ(copy.pan, 0.25);
  EXPECT_EQ(copy.get_calib_interface().points_3d, view.get_calib_interface().points_3d);
  copy.get_calib_interface().set_points({{9.0, 9.0, 9.0}}, false);
  copy.get_calib_interface().pixels.push_back({0.5, 0.5, 1.0});
  copy.add_visibility_id(6);
  ASSERT_EQ(view.get_calib_interface().points_3d.size(), 2u) << "the original keeps its points";
  EXPECT_EQ(view.get_calib_interface().points_3d[1], (vector3{1.0, 0.0, 0.0}));
  EXPECT_EQ(view.get_calib_interface().pixels.size(), 2u);
  EXPECT_EQ(view.get_visibility_ids(true), std::vector<std::int32_t>{5});
}

class view_utilities_gl : public gl::test::texture_test {};

TEST_F(view_utilities_gl, ending_a_drawing_through_a_camera_leaves_both_matrix_stacks_as_they_were) {
  scene_graph scene;
  auto* camera = dynamic_cast<virtual_camera*>(scene.add_primitive("Virtual Camera", nullptr));
  ASSERT_NE(camera, nullptr);
  camera->set_translation({0.5, 1.0, 4.0}, false);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1, 2, -3, 4, -5, 6);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslated(1, 2, 3);
  const auto read = [] {
    std::array<double, 34> s{};
    glGetDoublev(GL_PROJECTION_MATRIX, s.data());
    glGetDoublev(GL_MODELVIEW_MATRIX, s.data() + 16);
    GLint depth = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    s[32] = depth;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    s[33] = depth;
    return s;
  };
  const std::array<double, 34> before = read();
  camera->push_gl_view(1.5);
  const std::array<double, 34> through = read();
  EXPECT_NE(through, before) << "the camera's matrices were loaded";
  EXPECT_EQ(through[32], before[32] + 1);
  EXPECT_EQ(through[33], before[33] + 1);
  glMatrixMode(GL_PROJECTION);
  camera->pop_gl_view();
  EXPECT_EQ(read(), before);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
}

// A square that counts its vertex-array draws.
class counting_model : public mesh_model {
 public:
  counting_model() {
    const std::int32_t a = add_vertex({0.0, 0.0, 0.0});
    const std::int32_t b = add_vertex({1.0, 0.0, 0.0});
    const std::int32_t c = add_vertex({1.0, 1.0, 0.0});
    const std::int32_t d = add_vertex({0.0, 1.0, 0.0});
    add_quad(a, b, c, d);
  }
  void draw(const std::vector<point>* replacement) const override {
    ++draws;
    mesh_model::draw(replacement);
  }
  mutable int draws = 0;
};

TEST_F(view_utilities_gl, the_display_list_is_compiled_once_and_recompiled_into_its_name_after_a_change) {
  counting_model model;
  EXPECT_TRUE(model.is_display_list_dirty());
  EXPECT_LT(model.get_display_list(), 0) << "no list before the first draw";
  model.draw_display_list();
  const std::int32_t name = model.get_display_list();
  EXPECT_GT(name, 0);
  EXPECT_TRUE(glIsList(static_cast<GLuint>(name)));
  EXPECT_EQ(model.draws, 1) << "compiled from one draw";
  EXPECT_FALSE(model.is_display_list_dirty());
  for (int frame = 0; frame < 3; ++frame) model.draw_display_list();
  EXPECT_EQ(model.draws, 1) << "later frames call the list";
  EXPECT_EQ(model.get_display_list(), name);
  model.set_dirty();
  model.draw_display_list();
  EXPECT_EQ(model.draws, 2) << "compiled again after the change";
  EXPECT_EQ(model.get_display_list(), name) << "into the same list";
  EXPECT_FALSE(model.is_display_list_dirty());
}

}  // namespace
}  // namespace oxel::sg
