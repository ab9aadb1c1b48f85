#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "oxel/panels/color_correction_hue_wheel.h"
#include "tests/oxel/gl/gl_test_support.h"

namespace oxel {
namespace {

using gl::test::read_pixel;
using gl::test::rgba;

// The colour channels within `tolerance` of the expected ones (the ring's
// colours are interpolated between its 4-degree steps).
::testing::AssertionResult colour_near(const rgba& actual, const rgba& expected, int tolerance) {
  for (int k = 0; k < 3; ++k)
    if (std::abs(actual[static_cast<std::size_t>(k)] - expected[static_cast<std::size_t>(k)]) > tolerance)
      return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ")";
  return ::testing::AssertionSuccess();
}

class hue_wheel_draw : public gl::test::display_test {
 protected:
  void SetUp() override {
    display_test::SetUp();
    if (HasFatalFailure()) return;
    window = gl::test::make_current_window();
    target = std::make_unique<gl::test::offscreen_target>(64, 64);
    ASSERT_TRUE(target->complete());
  }
  std::unique_ptr<gl::gl_window> window;
  std::unique_ptr<gl::test::offscreen_target> target;
};

}  // namespace

TEST_F(hue_wheel_draw, draws_the_hues_around_the_ring_and_restores_the_line_state) {
  glDisable(GL_LINE_SMOOTH);
  glLineWidth(2.0f);
  // Centre (32, 32), radii 30 and 24; the mark at 180 degrees points down.
  hue_wheel::make(2, 2, 60, 180, 1.0f).draw();

  EXPECT_TRUE(colour_near(read_pixel(32, 59), {255, 0, 0, 255}, 12));    // 0 degrees, at the top: red
  EXPECT_TRUE(colour_near(read_pixel(5, 32), {128, 255, 0, 255}, 12));   // 90 degrees, on the left
  EXPECT_TRUE(colour_near(read_pixel(59, 32), {128, 0, 255, 255}, 12));  // 270 degrees, on the right
  EXPECT_EQ(read_pixel(32, 32), (rgba{0, 0, 0, 0}));                     // nothing inside the ring
  EXPECT_TRUE(colour_near(read_pixel(32, 5), {255, 255, 255, 255}, 0));  // the white mark

  GLfloat width = 0.0f;
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(width, 2.0f);
  EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
}

}  // namespace oxel
