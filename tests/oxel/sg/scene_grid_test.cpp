// The renderer's floor grid and world axes, seen from straight above on a
// white floor: 16 pixels per unit, the unit lines on pixel centres.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

#include "oxel/sg/sg_renderer.h"
#include "tests/oxel/sg/scene_drawing_support.h"

namespace oxel::sg {
namespace {

using namespace drawing_test;

class scene_grid : public drawing_fixture {
 protected:
  void SetUp() override {
    drawing_fixture::SetUp();
    if (HasFatalFailure()) return;
    make_target(64, 64);
  }
  // Looks down the y axis at (x, z) = (centre_x, 0); world x to the right,
  // world z downwards on the picture. Pixel column 32 is x = centre_x.
  void look_down(double centre_x) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(centre_x - 2.03125, centre_x + 1.96875, -2.03125, 1.96875, -5.0, 5.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotated(90.0, 1.0, 0.0, 0.0);
    clear(1.0f);
  }
};

int grey_of(const rgba& p) { return p[0]; }

TEST_F(scene_grid, the_grid_is_grey_unit_lines_under_black_centre_lines_at_the_alpha) {
  struct row {
    double alpha;
    int centre;  // the level of a centre line (black over a grey one)
    int line;    // of a unit line
  };
  for (const row& r : {row{1.0, 0, 26}, row{0.5, 70, 140}, row{0.0, 255, 255}}) {
    SCOPED_TRACE(r.alpha);
    look_down(0.0);
    sg_renderer::draw_grid(r.alpha);
    const std::vector<rgba> pixels = read_all();
    EXPECT_TRUE(near_level(grey_of(at(pixels, 32, 10)), r.centre, 3)) << grey_of(at(pixels, 32, 10));  // x = 0
    EXPECT_TRUE(near_level(grey_of(at(pixels, 10, 32)), r.centre, 3)) << grey_of(at(pixels, 10, 32));  // z = 0
    EXPECT_TRUE(near_level(grey_of(at(pixels, 48, 10)), r.line, 3)) << grey_of(at(pixels, 48, 10));    // x = 1
    EXPECT_TRUE(near_level(grey_of(at(pixels, 10, 16)), r.line, 3)) << grey_of(at(pixels, 10, 16));    // z = 1
    EXPECT_EQ(grey_of(at(pixels, 40, 10)), 255) << "between the lines";
  }
}

TEST_F(scene_grid, the_grid_ends_at_twenty_whatever_the_view) {
  look_down(20.0);
  sg_renderer::draw_grid(1.0);
  const std::vector<rgba> pixels = read_all();
  EXPECT_TRUE(near_level(grey_of(at(pixels, 32, 10)), 26, 3)) << "the line x = 20";
  EXPECT_EQ(grey_of(at(pixels, 48, 10)), 255) << "no line x = 21";
  EXPECT_TRUE(near_level(grey_of(at(pixels, 20, 32)), 0, 3)) << "the centre line z = 0 before x = 20";
  EXPECT_EQ(grey_of(at(pixels, 44, 32)), 255) << "and not after it";
}

TEST_F(scene_grid, the_axes_are_one_unit_red_green_blue_at_the_alpha) {
  struct row {
    double alpha;
    rgba red, blue;
  };
  for (const row& r : {row{1.0, {255, 0, 0, 255}, {0, 0, 255, 255}}, row{0.5, {255, 128, 128, 255}, {128, 128, 255, 255}},
                       row{0.0, {255, 255, 255, 255}, {255, 255, 255, 255}}}) {
    SCOPED_TRACE(r.alpha);
    look_down(0.0);
    sg_renderer::draw_world_axes(r.alpha);
    const std::vector<rgba> pixels = read_all();
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_TRUE(near_level(at(pixels, 40, 32)[k], r.red[k], 2)) << "x at 0.5, channel " << k;
      EXPECT_TRUE(near_level(at(pixels, 32, 24)[k], r.blue[k], 2)) << "z at 0.5, channel " << k;
    }
    EXPECT_EQ(at(pixels, 52, 32), (rgba{255, 255, 255, 255})) << "x ends at 1";
    EXPECT_EQ(at(pixels, 32, 12), (rgba{255, 255, 255, 255})) << "z ends at 1";
    EXPECT_EQ(at(pixels, 24, 32), (rgba{255, 255, 255, 255})) << "nothing on -x";
  }
}

TEST_F(scene_grid, both_drawings_hand_back_blend_smoothing_width_and_colour) {
  glDisable(GL_BLEND);
  glDisable(GL_LINE_SMOOTH);
  glLineWidth(1.5f);
  glColor4d(0.25, 0.5, 0.75, 1.0);
  look_down(0.0);
  sg_renderer::draw_grid(1.0);
  sg_renderer::draw_world_axes(1.0);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
  GLfloat width = 0;
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_FLOAT_EQ(width, 1.5f);
  GLdouble colour[4];
  glGetDoublev(GL_CURRENT_COLOR, colour);
  EXPECT_DOUBLE_EQ(colour[1], 0.5);
}

}  // namespace
}  // namespace oxel::sg
