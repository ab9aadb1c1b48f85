/*
 * Measures gradients by the pixels they draw at chosen distances and by the settings they write
 * and read back. The drawing tests set parameters by id, draw through the generator fixture and
 * compare channels from 0 to 255; some draw twice around one change to show what it does and does
 * not touch. The tests of the saved form use the effects without the fixture and its context.
 * Positions and radii are fractions of the output, so the expected pixels follow from the chosen
 * sizes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/media/fx/circular_gradient_fx.h"
#include "oxel/media/fx/linear_gradient_fx.h"
#include "tests/oxel/media/fx/generator_test_support.h"

namespace oxel::media::fx {
namespace {

using test::pixel;
using test::rgba_f;

class gradient_fx_test : public test::generator_test {};

TEST_F(gradient_fx_test, a_new_linear_gradient_ramps_from_white_to_black_across_the_middle_fifth) {
  linear_gradient_fx fx;
  // The middle fifth runs from column 800 to 1200, so one grey level spans about 1.6 columns and a
  // small shift of the ramp shows.
  const int width = 2000;
  const std::vector<rgba_f> pixels = draw(fx, width, 1);
  // The centre of column 800 is half a column into the ramp: 255 x (1 - 0.5 / 400) = 254.7, which
  // still rounds to 255.
  for (const int x : {0, 400, 800}) EXPECT_EQ(pixel(pixels, width, x, 0)[0], 255.0f) << "column " << x;
  // A quarter of the way along the ramp: (900.5 - 800) / 400 = 0.251, and 255 x 0.749 = 190.9.
  EXPECT_NEAR(pixel(pixels, width, 900, 0)[0], 191.0f, 1.0f);
  // Columns 999 and 1000 lie on either side of the middle, at about 127.8 and 127.2.
  EXPECT_NEAR(pixel(pixels, width, 999, 0)[0], 128.0f, 1.0f);
  EXPECT_NEAR(pixel(pixels, width, 1000, 0)[0], 127.0f, 1.0f);
  for (const int x : {1200, 1600, 1999}) EXPECT_EQ(pixel(pixels, width, x, 0)[0], 0.0f) << "column " << x;
  EXPECT_EQ(pixel(pixels, width, 0, 0)[3], 255.0f);
}

TEST_F(gradient_fx_test, initial_r_changes_the_start_side_only) {
  linear_gradient_fx fx;
  const int width = 200;
  const std::vector<rgba_f> before = draw(fx, width, 1);
  fx.set_parameter_value(5, 0.0, true);  // initial_r
  const std::vector<rgba_f> after = draw(fx, width, 1);
  // The ramp begins at column 80 here, so column 10 has the pure start colour: red is now 0 and
  // green is unchanged.
  EXPECT_EQ(pixel(after, width, 10, 0)[0], 0.0f);
  EXPECT_EQ(pixel(after, width, 10, 0)[1], 255.0f);
  // Past the band the final colour is untouched.
  for (int x = 130; x < width; ++x) EXPECT_EQ(pixel(after, width, x, 0), pixel(before, width, x, 0)) << x;
}

TEST_F(gradient_fx_test, markers_are_opaque_discs_of_ten_pixels_at_both_ends_when_the_switch_is_above_half) {
  linear_gradient_fx fx;
  // With both alphas at 0 the gradient leaves no alpha, so each pixel with some alpha belongs to a
  // marker.
  fx.set_parameter_value(8, 0.0, true);   // initial_a
  fx.set_parameter_value(12, 0.0, true);  // final_a: the gradient itself is transparent
  const int width = 200, height = 100;
  // 0.5 itself is not above half and must leave the markers off.
  const struct {
    double value;
    bool shown;
  } cases[] = {{0.5, false}, {0.6, true}};
  for (const auto& c : cases) {
    fx.set_parameter_value(14, c.value, true);
    const std::vector<rgba_f> pixels = draw(fx, width, height);
    int lit = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        if (pixel(pixels, width, x, y)[3] == 0.0f) continue;
        ++lit;
        // Distances run from the pixel's centre to the default end points, which are (0, 50) and
        // (200, 50) in this output.
        const double to_start = std::hypot(x + 0.5, y + 0.5 - 50.0);
        const double to_end = std::hypot(x + 0.5 - width, y + 0.5 - 50.0);
        // The radius of 10, and half a pixel more for the discs' edges.
        EXPECT_LE(std::min(to_start, to_end), 10.5) << x << "," << y;
      }
    if (!c.shown) {
      EXPECT_EQ(lit, 0) << c.value;
      continue;
    }
    // Two half discs inside the output, in their own colours.
    EXPECT_NEAR(lit, 2 * 3.14159 * 100 / 2, 25) << c.value;
    // Opaque in both cases, although the alpha of both colours was set to 0.
    EXPECT_EQ(pixel(pixels, width, 2, 50), (rgba_f{255, 255, 255, 255}));
    EXPECT_EQ(pixel(pixels, width, width - 3, 50), (rgba_f{0, 0, 0, 255}));
  }
}

TEST_F(gradient_fx_test, a_new_circular_gradient_fades_from_the_centre_to_half_the_width) {
  circular_gradient_fx fx;
  EXPECT_EQ(fx.get_parameter(3).name, "radius");
  EXPECT_EQ(fx.get_parameter(3).value, 0.25);
  EXPECT_EQ(fx.get_parameter(4).name, "eccentricity");
  EXPECT_EQ(fx.get_parameter(4).value, 0.0);
  for (const fx_parameter& p : *fx.get_parameters()) EXPECT_NE(p.name, "final_pos_y");
  // Taller than wide: both radii are fractions of the width.
  const int width = 400, height = 500;
  const std::vector<rgba_f> pixels = draw(fx, width, height);
  EXPECT_EQ(pixel(pixels, width, 200, 250)[0], 255.0f);
  // 100 pixels out is half of the 200 at which the fade ends. The values fit a fall with the
  // square of the distance: 1 - 0.5 x 0.5 = 0.75, and 0.75 x 255 = 191.
  EXPECT_NEAR(pixel(pixels, width, 300, 250)[0], 191.0f, 1.0f);
  EXPECT_NEAR(pixel(pixels, width, 200, 350)[0], 191.0f, 1.0f);
  EXPECT_EQ(pixel(pixels, width, 200, 460)[0], 0.0f) << "beyond half the width: the final colour";
  EXPECT_EQ(pixel(pixels, width, 10, 10)[0], 0.0f);

  // The eccentricity widens the horizontal radius only.
  fx.set_parameter_value(4, 0.25, true);
  const std::vector<rgba_f> wide = draw(fx, width, height);
  // The same point is now a quarter of the way out, as the horizontal radius grew from 200 to 400:
  // 1 - 0.25 x 0.25 = 0.9375, or 239.
  EXPECT_NEAR(pixel(wide, width, 300, 250)[0], 239.0f, 1.0f);
  EXPECT_NEAR(pixel(wide, width, 200, 350)[0], 191.0f, 1.0f);
}

TEST(gradient_fx_saved_form, a_saved_gradient_reads_back_positions_colours_softness_and_markers) {
  linear_gradient_fx saved;
  // No two values are alike, so a key written or read in another's place cannot pass unseen. The
  // switch at 1.0 is above half and reads back as true.
  const struct {
    int id;
    double value;
  } settings[] = {{1, 0.1}, {2, 0.2}, {3, 0.7}, {4, 0.9}, {5, 0.3}, {6, 0.4}, {7, 0.5},  {8, 0.6},
                  {9, 0.15}, {10, 0.25}, {11, 0.35}, {12, 0.45}, {13, 2.5}, {14, 1.0}};
  for (const auto& s : settings) saved.set_parameter_value(s.id, s.value, true);
  std::stringstream text;
  saved.write(text);
  linear_gradient_fx loaded;
  loaded.read(text);
  EXPECT_EQ(loaded.start_pos, (std::array<double, 2>{0.1, 0.2}));
  EXPECT_EQ(loaded.final_pos, (std::array<double, 2>{0.7, 0.9}));
  EXPECT_EQ(loaded.initial_color, (std::array<double, 4>{0.3, 0.4, 0.5, 0.6}));
  EXPECT_EQ(loaded.final_color, (std::array<double, 4>{0.15, 0.25, 0.35, 0.45}));
  EXPECT_EQ(loaded.fuzzyness, 2.5f);
  EXPECT_TRUE(loaded.show_markers);
  // Storing and applying again changes no parameter.
  const std::vector<fx_parameter> before = *loaded.get_parameters();
  // The parameters were copied by value beforehand, so these two calls cannot change what they are
  // compared with.
  loaded.store_parameters();
  loaded.apply_parameters();
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ((*loaded.get_parameters())[i].value, before[i].value) << i;
}

TEST(gradient_fx_saved_form, position_keys_written_with_a_trailing_blank_are_read_too) {
  // Two blanks after the first three keys stand for a key that ends in a blank and then the
  // separator; final_pos_y has a single blank, so both spellings are read from one block.
  std::stringstream text("<linear_gradient_fx>\nstart_pos_x  0.3\nstart_pos_y  0.6\nfinal_pos_x  0.8\n"
                         "final_pos_y 0.4\n</linear_gradient_fx>\n");
  linear_gradient_fx loaded;
  loaded.read(text);
  EXPECT_EQ(loaded.start_pos, (std::array<double, 2>{0.3, 0.6}));
  EXPECT_EQ(loaded.final_pos, (std::array<double, 2>{0.8, 0.4}));
}

}  // namespace
}  // namespace oxel::media::fx
