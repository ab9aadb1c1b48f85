// The warp grid's keystone case: a 2 x 2 lattice drawn as one quad through
// the homography this library gives it.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>

#include "oxel/calibration/warp_homography.h"
#include "oxel/gl/splines/warp.h"
#include "tests/oxel/gl/shader_test_support.h"

namespace oxel::calibration {
namespace {

using gl::splines::warp;

class warp_keystone : public gl::test::shader_test {
 protected:
  void SetUp() override {
    gl::test::shader_test::SetUp();
    install_warp_homography();
  }
};

TEST_F(warp_keystone, one_dragged_corner_keeps_the_edges_of_the_quad_straight) {
  constexpr int size = 100;
  warp w;
  w.set_grid_size(2, 2, -1, -1, true);
  // The top right corner (1, 1) pulled in to (0.6, 0.7).
  w.set_point(1, 1, {0.6, 0.7});
  gl::test::shader_target target(size, size, false);
  ASSERT_TRUE(target.complete());
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  w.draw_mesh(0.0f);
  ASSERT_EQ(w.get_mesh_indices(), (std::vector<std::uint32_t>{0, 2, 1, 3})) << "one quad";
  const std::vector<gl::test::rgba_f> pixels = target.read();
  const auto lit = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * size + x)][0] > 128.0f; };
  // The right edge runs straight from (1, 0) to (0.6, 0.7): on each row the
  // quad ends where that line is.
  for (int y = 5; y < 65; y += 10) {
    int end = 0;
    while (end < size && lit(end, y)) ++end;
    const double t = (y + 0.5) / size / 0.7;
    EXPECT_NEAR(end, (1.0 - 0.4 * t) * size, 1.5) << "row " << y;
  }
  // The top edge, from (0, 1) to (0.6, 0.7), straight as well.
  for (int x = 5; x < 55; x += 10) {
    int top = 0;
    while (top < size && lit(x, top)) ++top;
    const double t = (x + 0.5) / size / 0.6;
    EXPECT_NEAR(top, (1.0 - 0.3 * t) * size, 1.5) << "column " << x;
  }
  EXPECT_FALSE(lit(80, 90)) << "outside the pulled corner";
  EXPECT_TRUE(lit(2, 2));
}

}  // namespace
}  // namespace oxel::calibration
