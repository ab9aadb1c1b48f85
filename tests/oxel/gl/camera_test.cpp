/*
 * Checks the camera functions by projecting known points to window coordinates and the blend modes
 * by reading back GL state and one drawn pixel. The tests of project_point and cross are plain
 * arithmetic and open no window; the others share a fixture with a current context. Camera views
 * are pushed onto the GL matrices, so a point has to be projected between push_camera_view and
 * pop_camera_view.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "oxel/gl/camera.h"
#include "oxel/gl/gl_drawing.h"
#include "tests/oxel/gl/gl_test_support.h"

namespace oxel::gl {
namespace {

// The same matrix whether it is read by rows or by columns, so these cases do not depend on the
// storage order.
constexpr double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST(camera, project_point_maps_through_the_matrices) {
  const int viewport[4] = {0, 0, 100, 100};
  double x = -1, y = -1, z = -1;
  // The origin maps to x = y = 0 + 100 * (0 + 1) / 2 = 50, and depth to (0 + 1) / 2 = 0.5.
  project_point(0, 0, 0, identity, identity, viewport, &x, &y, &z);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 50);
  EXPECT_EQ(z, 0.5);

  // An origin and unequal sides tell the axes apart: x is 10 + 200 * (1 + 1) / 2 = 210, and y is
  // 20 + 100 * (-1 + 1) / 2 = 20.
  const int offset_viewport[4] = {10, 20, 200, 100};
  project_point(1, -1, 1, identity, identity, offset_viewport, &x, &y, &z);
  EXPECT_EQ(x, 210);
  EXPECT_EQ(y, 20);
  EXPECT_EQ(z, 1);
}

TEST(camera, project_point_leaves_outputs_alone_when_w_is_zero_or_an_output_is_missing) {
  // The last element is 0 instead of 1, so w comes out as 0 for this point and the division by w
  // cannot be done.
  const double no_w[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  const int viewport[4] = {0, 0, 100, 100};
  double x = 7, y = 8, z = 9;
  project_point(0, 0, 0, identity, no_w, viewport, &x, &y, &z);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
  EXPECT_EQ(z, 9);
  // With y missing, x must keep its 7 although its value, 50, could be computed: the outputs are
  // written together or not at all.
  project_point(0, 0, 0, identity, identity, viewport, &x, nullptr, &z);
  EXPECT_EQ(x, 7);
}

TEST(camera, cross_product_is_right_handed) {
  EXPECT_EQ(cross({1, 0, 0}, {0, 1, 0}), (vector3f{0, 0, 1}));
  EXPECT_EQ(cross({0, 1, 0}, {1, 0, 0}), (vector3f{0, 0, -1}));
  // Worked out: 2 * 6 - 3 * 5 = -3, 3 * 4 - 1 * 6 = 6 and 1 * 5 - 2 * 4 = -3.
  EXPECT_EQ(cross({1, 2, 3}, {4, 5, 6}), (vector3f{-3, 6, -3}));
}

class camera_gl_test : public test::display_test {
 protected:
  // Each test starts with the modelview matrix selected and set to the identity, so the matrices
  // read back hold only what the test put there.
  void SetUp() override {
    display_test::SetUp();
    if (HasFatalFailure()) return;
    window = test::make_current_window();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  // Where a point lands with the current matrices in a 100 x 100 viewport.
  static std::array<double, 3> project(double x, double y, double z) {
    double modelview[16], projection[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    const int viewport[4] = {0, 0, 100, 100};
    // No expected coordinate is -1, so a projection that wrote nothing shows up as a failure.
    std::array<double, 3> w{-1, -1, -1};
    project_point(x, y, z, modelview, projection, viewport, &w[0], &w[1], &w[2]);
    return w;
  }
  std::unique_ptr<gl_window> window;
};

TEST_F(camera_gl_test, look_at_puts_the_centre_straight_ahead) {
  look_at(0, 0, 5, 0, 0, 0, 0, 1, 0);
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  // GL stores matrices by columns, so elements 12 to 14 are the translation, the place where the
  // world's origin lands.
  EXPECT_FLOAT_EQ(m[14], -5);  // the eye moved to the origin
  EXPECT_FLOAT_EQ(m[0], 1);
  EXPECT_FLOAT_EQ(m[5], 1);
  EXPECT_FLOAT_EQ(m[10], 1);

  // Back to the identity, so that the first view takes no part in the second.
  glLoadIdentity();
  look_at(3, 0, 0, 0, 0, 0, 0, 1, 0);  // looking along -x
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  // The origin, 3 units ahead, ends on the negative z axis.
  EXPECT_NEAR(m[12], 0, 1e-4);
  EXPECT_NEAR(m[14], -3, 1e-4);
}

TEST_F(camera_gl_test, perspective_camera_views_its_centre_in_the_middle_and_pops_clean) {
  GLfloat projection_before[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection_before);
  // The centre is off both axes, so hitting the middle of the viewport depends on the viewing
  // direction and not on symmetry.
  push_camera_view(60, 1.5, 0, 0, {0, 0, 10}, {2, 1, 0}, {0, 1, 0}, {0, 0}, false, 100);
  const auto centre = project(2, 1, 0);
  EXPECT_NEAR(centre[0], 50, 1e-4);
  EXPECT_NEAR(centre[1], 50, 1e-4);
  pop_camera_view();
  // 60 degrees vertically: 10 ahead, tan(30 degrees) * 10 up is the top edge.
  push_camera_view(60, 1.5, 0, 0, {0, 0, 10}, {0, 0, 0}, {0, 1, 0}, {0, 0}, false, 100);
  // Half the view's height at distance 10 is 10 * tan(30 degrees), about 5.77, and that point has
  // to land on the top edge, y = 100.
  const auto top = project(0, 10 * std::tan(std::numbers::pi / 6), 0);
  EXPECT_NEAR(top[1], 100, 1e-4);
  pop_camera_view();
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  GLfloat projection_after[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection_after);
  // Compared exactly, since popping has to bring back the very matrix that was there before.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(projection_after[i], projection_before[i]);
}

TEST_F(camera_gl_test, horizontal_field_of_view_spans_the_width) {
  // 90 degrees across: a point 10 ahead and 10 aside is on the right edge.
  push_camera_view(90, 2, 0, 0, {0, 0, 10}, {0, 0, 0}, {0, 1, 0}, {0, 0}, true, 100);
  const auto edge = project(10, 0, 0);
  pop_camera_view();
  EXPECT_NEAR(edge[1], 50, 1e-4);
  EXPECT_GT(edge[0], 50);
}

TEST_F(camera_gl_test, orthographic_camera_scales_to_its_width_and_height) {
  // A field of view of 0 selects the orthographic camera. The sizes 4 and 2 count from the centre,
  // so the view spans -4 to 4 by -2 to 2 and the point (4, 2) is its corner.
  push_camera_view(0, 1, 4, 2, {0, 0, 10}, {0, 0, 0}, {0, 1, 0}, {0, 0}, false, 100);
  const auto corner = project(4, 2, 0);
  pop_camera_view();
  EXPECT_NEAR(corner[0], 100, 1e-4);
  EXPECT_NEAR(corner[1], 100, 1e-4);

  push_camera_view(0, 1, 0, 0, {0, 0, 10}, {0, 0, 0}, {0, 1, 0}, {0, 0}, false, 100);
  // With 0.1 on each side of the centre, x = 0.1 is the right edge, and y = 0.05 is halfway to the
  // top: 50 + 0.5 * 50 = 75.
  const auto small = project(0.1, 0.05, 0);  // zero sizes count as 0.1
  pop_camera_view();
  EXPECT_NEAR(small[0], 100, 1e-4);
  EXPECT_NEAR(small[1], 75, 1e-4);
}

TEST_F(camera_gl_test, lens_shift_moves_the_picture) {
  push_camera_view(60, 1, 0, 0, {0, 0, 10}, {0, 0, 0}, {0, 1, 0}, {0.5, 0}, false, 100);
  const auto centre = project(0, 0, 0);
  pop_camera_view();
  // The shift moves the centre by 0.5 where the view runs from -1 to 1, so x is (-0.5 + 1) * 50 =
  // 25.
  EXPECT_NEAR(centre[0], 25, 1e-4);  // half a view width to the left
  EXPECT_NEAR(centre[1], 50, 1e-4);
}

TEST_F(camera_gl_test, blend_modes_set_equation_factors_and_colour) {
  struct row {
    int mode;
    GLenum equation, source, destination;
    float colour[4];
  };
  // 0.25 has an exact float value, so colours can be compared without a tolerance. Opacity goes
  // into alpha where the source factor is GL_SRC_ALPHA, but into red, green and blue for GL_MAX
  // and GL_MIN, which ignore the factors, and for a source factor of GL_ONE.
  const float a = 0.25f;
  const row rows[] = {
      {1, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, {1, 1, 1, a}},
      {2, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE, {1, 1, 1, a}},
      {3, GL_FUNC_REVERSE_SUBTRACT, GL_SRC_ALPHA, GL_ONE, {1, 1, 1, a}},
      {4, GL_FUNC_SUBTRACT, GL_SRC_ALPHA, GL_ONE, {1, 1, 1, a}},
      {5, GL_MAX, GL_SRC_ALPHA, GL_ONE, {a, a, a, 1}},
      {6, GL_MIN, GL_SRC_ALPHA, GL_ONE, {a, a, a, 1}},
      {7, GL_FUNC_ADD, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, {a, a, a, a}},
      {8, GL_FUNC_ADD, GL_DST_COLOR, GL_ZERO, {1, 1, 1, a}},
      {9, GL_FUNC_ADD, GL_ONE, GL_ONE_MINUS_SRC_COLOR, {a, a, a, a}},
      {12, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, {1, 1, 1, a}},
      {13, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, {1, 1, 1, a}},  // unchanged
  };
  // The rows run in order in one context. Mode 13 changes nothing and is expected to show what
  // mode 12 left, so its row has to come right after that one.
  for (const row& r : rows) {
    set_blend_mode(r.mode, a);
    GLint equation = 0, source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_EQUATION, &equation);
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(static_cast<GLenum>(equation), r.equation) << "mode " << r.mode;
    EXPECT_EQ(static_cast<GLenum>(source), r.source) << "mode " << r.mode;
    EXPECT_EQ(static_cast<GLenum>(destination), r.destination) << "mode " << r.mode;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(colour[i], r.colour[i]) << "mode " << r.mode;
  }
}

TEST_F(camera_gl_test, additive_blend_mode_adds_onto_the_target) {
  test::offscreen_target target(4, 4);
  glClearColor(0.25f, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);
  set_blend_mode(2, 0.5f);  // adds half of white
  glBegin(GL_QUADS);
  glVertex2f(0, 0);
  glVertex2f(4, 0);
  glVertex2f(4, 4);
  glVertex2f(0, 4);
  glEnd();
  const auto p = test::read_pixel(1, 1);
  // Red is 0.25 + 0.5 * 1 = 0.75, or 191.25 of 255, and green is 0 + 0.5, or 127.5. The tolerance
  // of 1 covers the rounding.
  EXPECT_NEAR(p[0], 191, 1);
  EXPECT_NEAR(p[1], 128, 1);
  set_blend_mode(1, 1);
  glDisable(GL_BLEND);
}

}  // namespace
}  // namespace oxel::gl
