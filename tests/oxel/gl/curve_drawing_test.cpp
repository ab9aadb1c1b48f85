#include <GL/glew.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/splines/curve_interface_impl.h"
#include "tests/oxel/gl/gl_test_support.h"

namespace oxel::gl::splines {
namespace {

using gl::test::read_pixel;
using gl::test::rgba;

constexpr rgba black{0, 0, 0, 0};

// Red, green and blue within 2 of the expected bytes; alpha carries the
// smoothing coverage and is not compared.
MATCHER_P(has_color, expected, "") {
  for (int i = 0; i < 3; ++i)
    if (std::abs(arg[i] - expected[i]) > 2) return false;
  return true;
}

// A 64 x 64 framebuffer of its own.
class curve_drawing : public gl::test::display_test {
 protected:
  void SetUp() override {
    display_test::SetUp();
    if (HasFatalFailure()) return;
    window = gl::test::make_current_window();
    target = std::make_unique<gl::test::offscreen_target>(64, 64);
    ASSERT_TRUE(target->complete());
  }
  // Window pixels as the toolkit has them: y grows downwards.
  void window_view() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 64, 64, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  // The framebuffer pixel under a curve point drawn into the rectangle (8, 8, 48, 48).
  static rgba pixel_of(const vector2d& p, double dy = 0) {
    return read_pixel(static_cast<int>(8 + 48 * p.x()), static_cast<int>(8 + 48 * p.y() + dy));
  }

  std::unique_ptr<gl_window> window;
  std::unique_ptr<gl::test::offscreen_target> target;
};

const color4d blue{0, 0, 1, 1};
const color4d green{0, 1, 0, 1};
const color4d yellow{1, 1, 0, 1};

TEST_F(curve_drawing, draw_puts_the_curve_where_it_evaluates_and_marks_the_points) {
  window_view();
  curve_interface curve;
  curve.control_points = make_curve({{0, 0.2}, {0.5, 0.8}, {1, 0.3}});
  curve.current_point = 2;
  curve.draw(8, 8, 48, 48, blue, green, false, yellow);

  for (double x : {0.1, 0.25, 0.4, 0.65, 0.8, 0.9}) {
    const vector2d p = curve.evaluate(x);
    EXPECT_THAT(pixel_of(p), has_color(rgba{0, 0, 255, 0})) << x;
    EXPECT_EQ(pixel_of(p, 8), black) << x;
    EXPECT_EQ(pixel_of(p, -8), black) << x;
  }
  EXPECT_THAT(pixel_of({0.5, 0.8}), has_color(rgba{0, 255, 0, 0}));  // a point
  EXPECT_THAT(pixel_of({1, 0.3}), has_color(rgba{255, 0, 0, 0}));    // the current point
  EXPECT_EQ(read_pixel(60, 60), black);                               // outside the rectangle
}

TEST_F(curve_drawing, draw_shows_handles_at_their_window_positions) {
  window_view();
  curve_interface curve;
  curve.control_points = make_curve({{0, 0.2}, {0.5, 0.2}, {1, 0.2}});
  // Handles drawn in window pixels, straight up from each point (point at window y 46.4).
  for (auto& p : curve.control_points) {
    const double wx = 8 + 48 * p.position.x();
    p.draw_ease_in = vector2d(wx, 30.0);
    p.draw_ease_out = vector2d(wx, 30.0);
  }
  curve.draw(8, 8, 48, 48, blue, green, true, yellow);
  EXPECT_THAT(read_pixel(32, 26), has_color(rgba{255, 255, 0, 0}));  // along the middle handle
  EXPECT_THAT(read_pixel(32, 34), has_color(rgba{255, 255, 0, 0}));  // its end point
  EXPECT_EQ(read_pixel(20, 26), black);

  glClear(GL_COLOR_BUFFER_BIT);
  curve.draw(8, 8, 48, 48, blue, green, false, yellow);
  EXPECT_EQ(read_pixel(32, 26), black);
}

TEST_F(curve_drawing, draw_restores_the_states_it_changes) {
  window_view();
  glGetError();  // errors of earlier calls are not this test's
  glLineWidth(1.5f);
  glPointSize(2.0f);
  glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
  glEnable(GL_MULTISAMPLE);
  glDisable(GL_LINE_SMOOTH);
  glEnable(GL_POINT_SMOOTH);
  curve_interface curve;
  curve.control_points = make_curve({{0, 0}, {1, 1}});
  curve.draw(8, 8, 48, 48, blue, green, true, yellow);
  draw_curve(curve.control_points, 1, 0, 0, 4, true, true, 1);

  GLfloat value = 0;
  glGetFloatv(GL_LINE_WIDTH, &value);
  EXPECT_FLOAT_EQ(value, 1.5f);
  glGetFloatv(GL_POINT_SIZE, &value);
  EXPECT_FLOAT_EQ(value, 2.0f);
  GLfloat colour[4] = {};
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_FLOAT_EQ(colour[0], 0.25f);
  EXPECT_FLOAT_EQ(colour[2], 0.75f);
  EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));
  EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
  EXPECT_TRUE(glIsEnabled(GL_POINT_SMOOTH));
  EXPECT_FALSE(glIsEnabled(GL_MAP1_VERTEX_3));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A straight segment in pixels with its handles on the line.
std::vector<control_point> pixel_segment(vector2d from, vector2d to) {
  std::vector<control_point> points = make_curve({from, to});
  points[0].ease_out = from + (to - from) * (1.0 / 3);
  points[1].ease_in = from + (to - from) * (2.0 / 3);
  return points;
}

TEST_F(curve_drawing, draw_curve_draws_pixel_curves_points_and_selected_handles) {
  std::vector<control_point> points = pixel_segment({8.5, 8.5}, {56.5, 40.5});
  points[1].selected = true;
  points[1].draw_ease_in = vector2d(56.5, 56.5);
  points[0].draw_ease_out = vector2d(8.5, 56.5);  // not selected: no handle
  draw_curve(points, 0, 1, 0, 3, true, true, 1);

  EXPECT_THAT(read_pixel(32, 24), has_color(rgba{0, 255, 0, 0}));     // on the segment
  EXPECT_EQ(read_pixel(32, 34), black);
  EXPECT_THAT(read_pixel(8, 8), has_color(rgba{26, 51, 204, 0}));     // unselected point
  EXPECT_THAT(read_pixel(56, 40), has_color(rgba{255, 0, 0, 0}));     // selected point
  EXPECT_THAT(read_pixel(56, 48), has_color(rgba{128, 77, 0, 0}));    // its handle line
  EXPECT_THAT(read_pixel(56, 56), has_color(rgba{255, 179, 0, 0}));   // its handle point
  EXPECT_EQ(read_pixel(8, 32), black);
}

TEST_F(curve_drawing, draw_curve_draws_nothing_below_one_pixel_of_chord_or_two_points) {
  draw_curve(pixel_segment({10.2, 10.2}, {10.7, 10.7}), 1, 1, 1, 3, false, false, 1);
  std::vector<control_point> one = pixel_segment({20.5, 20.5}, {30.5, 20.5});
  one.pop_back();
  one[0].selected = true;
  draw_curve(one, 1, 1, 1, 3, true, true, 1);
  for (int y = 0; y < 64; y += 2)
    for (int x = 0; x < 64; x += 2) ASSERT_EQ(read_pixel(x, y), black) << x << ", " << y;
}

TEST_F(curve_drawing, draw_curve_bounds_the_samples_of_a_huge_segment) {
  // A billion pixels of chord would ask for a billion samples.
  draw_curve(pixel_segment({0.5, 4.5}, {1e9, 4.5}), 1, 1, 1, 1, false, false, 1);
  EXPECT_THAT(read_pixel(32, 4), has_color(rgba{255, 255, 255, 0}));
  EXPECT_EQ(read_pixel(32, 10), black);
}

}  // namespace
}  // namespace oxel::gl::splines
