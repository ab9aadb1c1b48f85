/*
 * Draws the test pattern, the solid colour and the text effect off screen and checks the pixels,
 * then sends the text effect through its saved form. Settings go in by parameter number, as the
 * host would set them, and are judged by what is drawn or by the members they reach. Colours go in
 * as 0 to 1, or as percent for the text, and come back as 0 to 255.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/media/fx/color_source_fx.h"
#include "oxel/media/fx/test_pattern_fx.h"
#include "oxel/media/fx/text_fx.h"
#include "tests/oxel/media/fx/generator_test_support.h"

namespace oxel::media::fx {
namespace {

using test::pixel;
using test::rgba_f;

class pattern_fx_test : public test::generator_test {};

TEST_F(pattern_fx_test, the_output_type_picks_the_bar_level_and_refuses_values_outside_its_range) {
  test_pattern_fx fx;
  const int width = 70, height = 40;
  const rgba_f host{0.2f, 0.3f, 0.4f, 1.0f};
  // The white bar at the top left, the red bar (sixth) at the top, for each type set in turn.
  const struct {
    double type;
    float level;  // 0: the host's picture stays
  } steps[] = {{0, 194}, {1, 255}, {5, 255}, {-1, 255}, {3, 255}, {0, 194}, {2, 0}, {7, 0}, {1, 255}};
  // The order of the steps matters, because one effect lives through all of them and a refused
  // value shows only as the previous type staying in force. After type 1 the values 5, -1 and 3
  // keep 255, and after type 2 the value 7 keeps the host's picture.
  for (const auto& s : steps) {
    fx.set_parameter_value(1, s.type, true);
    const std::vector<rgba_f> pixels = draw(fx, width, height, false, host);
    // Seven bars over 70 pixels are 10 wide each, so x = 5 is inside the first and x = 55 inside
    // the sixth. Rows count from the bottom, which puts y = 35 of 40 near the top.
    const rgba_f& white = pixel(pixels, width, 5, 35);
    const rgba_f& red = pixel(pixels, width, 55, 35);
    if (s.level == 0) {
      // These are the host's 0.2, 0.3 and 0.4 in bytes: 51, 76.5 kept as 76, and 102.
      EXPECT_EQ(white, (rgba_f{51, 76, 102, 255})) << "type " << s.type;
      continue;
    }
    EXPECT_EQ(white, (rgba_f{s.level, s.level, s.level, 255})) << "type " << s.type;
    EXPECT_EQ(red, (rgba_f{s.level, 0, 0, 255})) << "type " << s.type;
  }
}

TEST_F(pattern_fx_test, the_solid_colour_writes_its_four_channels) {
  color_source_fx fx;
  EXPECT_EQ(fx.color, (std::array<double, 4>{1, 1, 1, 1})) << "the toolkit's secondary colour";
  const double colour[] = {0.2, 0.4, 0.6, 0.4};
  // Parameters 2 to 5 are the channels in order. The output shows 0.2 as 51 and 0.6 as 153
  // although alpha is 0.4, so the colour is not multiplied by alpha.
  for (int k = 0; k < 4; ++k) fx.set_parameter_value(2 + k, colour[k], true);
  const std::vector<rgba_f> pixels = draw(fx, 8, 8);
  for (const rgba_f& p : pixels) EXPECT_EQ(p, (rgba_f{51, 102, 153, 102}));
  // Storing applies each component again: members and parameters agree.
  fx.color = {0.1, 0.2, 0.3, 0.5};
  fx.store_parameters();
  // Parameter 5 is the last channel. If applying one component refreshed the others from
  // parameters not yet stored, the old 0.4 would come back here and in the member.
  EXPECT_EQ(fx.get_parameter(5).value, 0.5);
  EXPECT_EQ(fx.color, (std::array<double, 4>{0.1, 0.2, 0.3, 0.5}));
}

// The lit pixels' bounding box: left, right, bottom, top (inclusive).
std::array<int, 4> text_lit_box(const std::vector<rgba_f>& pixels, int width, int height) {
  // The box starts inside out, so the first lit pixel sets all four sides. With no lit pixel the
  // right side stays below the left, which the caller asserts against. Only the red channel is
  // looked at.
  std::array<int, 4> box{width, -1, height, -1};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (pixel(pixels, width, x, y)[0] > 0) {
        box[0] = std::min(box[0], x);
        box[1] = std::max(box[1], x);
        box[2] = std::min(box[2], y);
        box[3] = std::max(box[3], y);
      }
  return box;
}

TEST_F(pattern_fx_test, the_text_is_drawn_centred_and_twice_as_large_at_scale_2) {
  text_fx fx;
  EXPECT_EQ(fx.get_parameter(3).s_value, "Text_editor");
  const int width = 400, height = 200;
  const std::vector<rgba_f> plain = draw(fx, width, height);
  const std::array<int, 4> box = text_lit_box(plain, width, height);
  ASSERT_GE(box[1], box[0]) << "the text is drawn";
  // Pixel indices run from 0 to width - 1, so the centre of 400 columns is 199.5 and not 200.
  EXPECT_NEAR((box[0] + box[1]) / 2.0, (width - 1) / 2.0, 1.0);
  EXPECT_NEAR((box[2] + box[3]) / 2.0, (height - 1) / 2.0, 1.0);
  EXPECT_EQ(fx.get_font().get_size(), 20);

  fx.set_parameter_value(5, 2.0, true);
  const std::vector<rgba_f> doubled = draw(fx, width, height);
  const std::array<int, 4> big = text_lit_box(doubled, width, height);
  EXPECT_NEAR((big[0] + big[1]) / 2.0, (width - 1) / 2.0, 2.0);
  EXPECT_NEAR((big[2] + big[3]) / 2.0, (height - 1) / 2.0, 2.0);
  // The sides are inclusive, hence the + 1 to turn them into a width. The height gets a wider
  // tolerance, since one pixel of rounding weighs more on a shorter side.
  EXPECT_NEAR(static_cast<double>(big[1] - big[0] + 1) / (box[1] - box[0] + 1), 2.0, 0.1);
  EXPECT_NEAR(static_cast<double>(big[3] - big[2] + 1) / (box[3] - box[2] + 1), 2.0, 0.15);

  // The colour in percent, added onto the cleared output.
  fx.set_parameter_value(5, 1.0, true);
  // Parameters 6, 7 and 8 are red, green and blue. Half of 255 is 127.5, green keeps its 100
  // percent, and blue goes to 0.
  fx.set_parameter_value(6, 50, true);
  fx.set_parameter_value(8, 0, true);
  const std::vector<rgba_f> coloured = draw(fx, width, height);
  // Where the glyphs land is not known here and their edges may be only partly covered, so the
  // maximum of each channel stands for the text colour.
  float red = 0, green = 0, blue = 0;
  for (const rgba_f& p : coloured) {
    red = std::max(red, p[0]);
    green = std::max(green, p[1]);
    blue = std::max(blue, p[2]);
  }
  EXPECT_NEAR(red, 128, 1);
  EXPECT_EQ(green, 255);
  EXPECT_EQ(blue, 0);
}

TEST(text_fx_saved_form, runs_of_blanks_and_line_breaks_come_back_as_single_blanks) {
  // A closing tag inside the text ends it early, so the last case loses its rest. The checks below
  // run for that case too: the leftover words must not disturb the parameters that follow in the
  // stream.
  const struct {
    std::string text, read_back;
  } cases[] = {{"one  two\n\nthree", "one two three"}, {"", ""}, {"single", "single"}, {"cut </text> rest", "cut"}};
  for (const auto& c : cases) {
    text_fx saved;
    saved.set_parameter_string(3, c.text, true);
    saved.set_parameter_value(5, 3.5, true);
    saved.set_parameter_value(4, 40, true);
    saved.set_parameter_value(7, 25, true);
    std::stringstream stream;
    saved.write(stream);
    text_fx loaded;
    loaded.read(stream);
    EXPECT_EQ(loaded.text, c.read_back) << c.text;
    EXPECT_EQ(loaded.get_parameter(3).s_value, c.read_back);
    EXPECT_EQ(loaded.scale, 3.5f);
    EXPECT_EQ(loaded.font_height, 40);
    EXPECT_EQ(loaded.color_g, 25);
    // Red was not set before saving, so it has to come back at its default of 100.
    EXPECT_EQ(loaded.color_r, 100);
  }
  // A stream that does not open the block is left where it was.
  std::stringstream other("<other_fx> 1 </other_fx>");
  text_fx untouched;
  untouched.read(other);
  // With the position back at 0, a caller can offer the same stream to another reader.
  EXPECT_EQ(other.tellg(), 0);
  EXPECT_EQ(untouched.text, "Text_editor");
}

}  // namespace
}  // namespace oxel::media::fx
