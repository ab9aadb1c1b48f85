/*
 * Tests an effect that redraws a picture as a grid of coloured characters. The grid size and the
 * choice of character are checked as plain calculations; the drawing tests hand the effect a
 * picture, render a frame and compare the pixels read back. Their reference comes from drawing the
 * expected characters directly with a font. Each drawing test releases the effect's GL resources
 * before the effect goes out of scope.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/font/font_gl.h"
#include "oxel/media/fx/ascii_fx.h"
#include "tests/oxel/media/fx/filter_test_support.h"

namespace oxel::media::fx {
namespace {

using test::image;
using test::rgba_f;

TEST(ascii_grid, columns_are_a_multiple_of_four_and_rows_keep_the_aspect) {
  const struct {
    int resolution, width, height;
    int columns, rows;
  } cases[] = {
      {100, 1920, 1080, 100, 56}, {99, 1920, 1080, 96, 55}, {10, 1920, 1080, 8, 5},
      {3, 1920, 1080, 0, 0},      {0, 1920, 1080, 0, 0},    {-7, 1920, 1080, 0, 0},
      // A picture so flat that no row is left.
      {100, 1000, 5, 0, 0},
      // A wild value from a show keeps to the grid's 100 columns.
      {1000000, 1920, 1080, 100, 56},
  };
  for (const auto& c : cases) {
    // The rows follow from the requested resolution, before the columns are rounded down to a
    // multiple of four: 99 x 1080 / 1920 gives 55 rows, while the 96 columns would give 54. If
    // either count is 0, both are. The limit of 100 applies first, so 1000000 gives the same grid
    // as 100.
    const ascii_fx::grid g = ascii_fx::grid_for(c.resolution, c.width, c.height);
    EXPECT_EQ(g.columns, c.columns) << c.resolution << " on " << c.width << " x " << c.height;
    EXPECT_EQ(g.rows, c.rows) << c.resolution << " on " << c.width << " x " << c.height;
  }
}

TEST(ascii_ramp, the_red_byte_picks_the_character_from_dark_to_bright) {
  const ascii_fx fx;
  // With 36 characters the last index is 35, and byte x 35 / 255 in whole numbers reaches it only
  // at 255.
  EXPECT_EQ(fx.character_ramp.size(), 36u);
  EXPECT_EQ(fx.character_of(0), ' ');
  EXPECT_EQ(fx.character_of(255), '@');
  EXPECT_EQ(fx.character_of(7), ' ');   // 7 x 35 / 255 = 0
  EXPECT_EQ(fx.character_of(8), '.');   // 8 x 35 / 255 = 1
  EXPECT_EQ(fx.character_of(128), 't');  // 17
}

class ascii_test : public test::filter_test {
 protected:
  // The characters drawn by a font of the effect's kind, one per cell of a
  // columns x rows grid, each in its colour, added onto black.
  static std::vector<rgba_f> reference(int width, int height, int columns, int rows,
                                       const std::vector<std::array<float, 3>>& colours, const std::string& chars) {
    gl::Font_GL font("Arial", 10, 700, false);
    font.build();
    gl::test::shader_target target(width, height, false);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    // Both matrix stacks are saved here and restored at the end, so the effect's own drawing does
    // not inherit this projection.
    glPushMatrix();
    glLoadIdentity();
    // One unit is one pixel with the origin at the bottom left, so row 0 of the cells is the
    // lowest.
    glOrtho(0, width, 0, height, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_BLEND);
    // Adds the glyphs together, so where one reaches into a neighbouring cell it does not wipe out
    // what is there.
    glBlendFunc(GL_ONE, GL_ONE);
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < columns; ++j) {
        // The cells are numbered row by row; both colours and chars need columns x rows entries.
        const std::size_t k = static_cast<std::size_t>(i * columns + j);
        glColor4f(colours[k][0], colours[k][1], colours[k][2], 1);
        // Multiplying before dividing keeps whole pixel positions: on 80 x 40 with 8 x 5 cells,
        // the cells start at multiples of 10 and 8.
        font.draw_text(static_cast<float>(j * width / columns), static_cast<float>(i * height / rows),
                       std::string(1, chars[k]));
      }
    glDisable(GL_BLEND);
    // The current colour is not part of the matrix stacks and would otherwise tint later drawing.
    glColor4f(1, 1, 1, 1);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    return target.read();
  }
};

// A 40 x 20 picture at resolution 10: 8 columns and 5 rows of cells, each
// 10 x 8 pixels of the 80 x 40 output.
TEST_F(ascii_test, each_cell_is_drawn_as_its_ramp_character_in_its_colour_or_the_tint) {
  const struct {
    const char* what;
    rgba_f input;
    // 1 keeps the picture's colour and 0 gives the plain tint; 0.5 on white with a red tint gives
    // (1, 0.5, 0.5). The case at 0.01 also expects the plain tint: a true mix would leave red at
    // 2.55 of 255, beyond the tolerance.
    double colorize;
    std::array<int, 3> tint;  // percent
    // Chosen by the red channel alone, so pure red gets the same character as white.
    char character;
    std::array<float, 3> colour;
  } cases[] = {
      {"white", {1, 1, 1, 1}, 1.0, {100, 100, 100}, '@', {1, 1, 1}},
      {"pure red", {1, 0, 0, 1}, 1.0, {100, 100, 100}, '@', {1, 0, 0}},
      {"white in the tint", {1, 1, 1, 1}, 0.0, {100, 0, 0}, '@', {1, 0, 0}},
      {"white at colorize 0.01", {1, 1, 1, 1}, 0.01, {0, 100, 0}, '@', {0, 1, 0}},
      {"white half tinted", {1, 1, 1, 1}, 0.5, {100, 0, 0}, '@', {1, 0.5f, 0.5f}},
      {"grey", {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}, 1.0, {100, 100, 100}, 't',
       {128 / 255.0f, 128 / 255.0f, 128 / 255.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ascii_fx fx;
    // Parameter 5 is the grid resolution, 3 the colorize amount, and 6 to 8 the tint's red, green
    // and blue.
    fx.set_parameter_value(5, 10, false);
    fx.set_parameter_value(3, c.colorize, false);
    fx.set_parameter_value(6, c.tint[0], false);
    fx.set_parameter_value(7, c.tint[1], false);
    fx.set_parameter_value(8, c.tint[2], true);
    give(fx, image(40, 20, c.input), 0);
    // The target starts in a colour of its own, while the reference lies on black, so the effect
    // must clear the target to match.
    const std::vector<rgba_f> out = frame(fx, 80, 40, {0.2f, 0.4f, 0.6f, 1});
    ASSERT_EQ(fx.grid_picture.width(), 8);
    ASSERT_EQ(fx.grid_picture.height(), 5);
    const std::vector<rgba_f> want =
        reference(80, 40, 8, 5, std::vector<std::array<float, 3>>(40, c.colour), std::string(40, c.character));
    ASSERT_EQ(out.size(), want.size());
    int lit = 0;
    int differing = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
      // Counts the reference's own lit pixels; if its font drew nothing, two black pictures would
      // match and prove nothing.
      if (want[i][0] + want[i][1] + want[i][2] > 0) ++lit;
      // The channels run from 0 to 255, so a difference of one step is allowed for rounding. Alpha
      // is not compared.
      for (std::size_t k = 0; k < 3; ++k)
        if (std::abs(out[i][k] - want[i][k]) > 1.0f) ++differing;
    }
    EXPECT_GT(lit, 40) << "the reference draws no character";
    EXPECT_EQ(differing, 0);
    fx.release_gl_resources();
  }
}

TEST_F(ascii_test, a_new_font_height_changes_the_glyphs_at_the_next_frame_and_not_the_grid) {
  ascii_fx fx;
  fx.set_parameter_value(5, 10, true);
  give(fx, image(40, 20, {1, 1, 1, 1}), 0);
  const std::vector<rgba_f> small = frame(fx, 80, 40);
  // Parameter 4 is the font height. The effect has already drawn a frame with the old glyphs, so
  // it has to notice the change and rebuild them.
  fx.set_parameter_value(4, 20, true);
  const std::vector<rgba_f> large = frame(fx, 80, 40);
  EXPECT_EQ(fx.font.get_size(), 20);
  EXPECT_EQ(fx.grid_picture.width(), 8);
  EXPECT_EQ(fx.grid_picture.height(), 5);
  const auto lit = [](const std::vector<rgba_f>& pixels) {
    return std::count_if(pixels.begin(), pixels.end(), [](const rgba_f& p) { return p[0] > 0; });
  };
  // Larger glyphs in the same cells light more pixels.
  EXPECT_GT(lit(large), lit(small));
  fx.release_gl_resources();
}

// Black, pure green and pure blue pick the blank: the target stays cleared,
// and below four columns nothing is drawn on it.
TEST_F(ascii_test, cells_of_no_red_and_fewer_than_four_columns_leave_the_cleared_target) {
  const struct {
    rgba_f input;
    int resolution;
  } cases[] = {{{0, 0, 0, 1}, 10}, {{0, 1, 0, 1}, 10}, {{0, 0, 1, 1}, 10}, {{1, 1, 1, 1}, 3}};
  for (const auto& c : cases) {
    ascii_fx fx;
    fx.set_parameter_value(5, c.resolution, true);
    give(fx, image(40, 20, c.input), 0);
    // Zeros instead of the starting colour show that the target was cleared even though no
    // character was drawn.
    for (const rgba_f& p : frame(fx, 80, 40, {0.2f, 0.4f, 0.6f, 1}))
      EXPECT_EQ(p, (rgba_f{0, 0, 0, 0})) << c.input[0] << " " << c.input[1] << " " << c.input[2] << " at "
                                         << c.resolution;
    fx.release_gl_resources();
  }
}

TEST_F(ascii_test, without_an_input_the_target_is_left_as_it_was) {
  ascii_fx fx;
  // Unlike an empty grid, a missing input must not even clear: 0.2, 0.4 and 0.6 of 255 are still
  // there as 51, 102 and 153.
  for (const rgba_f& p : frame(fx, 8, 8, {0.2f, 0.4f, 0.6f, 1})) EXPECT_EQ(p, (rgba_f{51, 102, 153, 255}));
  fx.release_gl_resources();
}

}  // namespace
}  // namespace oxel::media::fx
