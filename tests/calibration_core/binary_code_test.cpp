/*
 * Tests the structured-light binary code: its bit and frame counts, decoding, the once-a-second
 * reporting of bad arguments, and the pixels its patterns draw, followed by the upload of the spot
 * profile texture. The bit tests run on a fake clock, so reporting intervals are exact. Most
 * drawing tests go through pattern_drawing::draw, which sets up known GL state, draws one frame
 * into a fresh target, checks that the state was restored and returns the pixels. line_of turns a
 * row or column into a string to compare with expected_line, and line_phase measures sub-pixel
 * positions.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "oxel/assert.h"
#include "oxel/structured_light/binary_code.h"
#include "oxel/structured_light/gaussian_spot.h"
#include "oxel/structured_light/spot_texture.h"
#include "oxel/timing/clock.h"
#include "tests/calibration_core/structured_light_scene.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/fake_clock.h"

namespace oxel::structured_light {
namespace {

using gl::test::rgba_f;
using gl::test::shader_target;

using calibration::structured_light_test::gray_bit_set;
using calibration::structured_light_test::make_code;

TEST(binary_code, bit_count_is_log2_rounded_to_the_nearest_integer) {
  // Rounding goes to the nearest integer, not up: log2(5) is 2.32 and gives 2 bits, while log2(6)
  // is 2.58 and gives 3. Resolution 0, whose logarithm is not finite, must give 0.
  const std::array<std::array<int, 2>, 8> rows = {{{1024, 10}, {256, 8}, {16, 4}, {3, 2}, {5, 2}, {6, 3}, {1, 0}, {0, 0}}};
  for (const auto& [resolution, bits] : rows) EXPECT_EQ(binary_code::bit_count_for(resolution), bits) << resolution;
}

TEST(binary_code, frame_counts_follow_the_pattern_mode) {
  struct row {
    int resolution;
    std::uint32_t mode;
    int total_resolution;
    bool both_axes;
    int slides, per_axis, total;
  };
  // Ten bits give 10 frames per axis, doubled when each bit is followed by its inverse, plus one
  // for stripe_edges. gaussian_grid adds a single frame to the total, not to each axis: 2 * 10 + 1
  // = 21. Slides come two per pixel of a position: 1024 / 256 = 4 pixels give 8 slides, and 8 bits
  // + 8 slides = 16 per axis.
  const row rows[] = {
      {1024, binary_code::gaussian_grid, 0, true, 0, 10, 21},  // white 21, black 22
      {256, binary_code::sliding_pattern, 1024, true, 8, 16, 32},
      {1024, binary_code::gray_inverted, 0, true, 0, 20, 40},
      {1024, binary_code::stripe_edges, 0, true, 0, 11, 22},
      {1024, binary_code::plain_stripes, 0, true, 0, 10, 20},
      {256, binary_code::sliding_pattern, 600, false, 4, 12, 12},  // 2.34 pixels per position round to 2
      {1024, binary_code::gaussian_grid, 0, false, 0, 10, 11},
      {0, binary_code::sliding_pattern, 1024, true, 0, 0, 0},  // no positions: no slides
  };
  for (const row& r : rows) {
    const binary_code code = make_code(r.resolution, r.mode, r.total_resolution, r.both_axes);
    const std::string label = "mode " + std::to_string(r.mode) + ", " + std::to_string(r.resolution) + " positions";
    EXPECT_EQ(code.get_slide_count(), r.slides) << label;
    EXPECT_EQ(code.get_frame_count_per_axis(), r.per_axis) << label;
    EXPECT_EQ(code.get_total_frame_count(), r.total) << label;
  }
}

TEST(binary_code, decodes_plain_binary_bit_zero_first) {
  const binary_code code = make_code(256, binary_code::plain_stripes, 0);
  struct row {
    std::vector<int> states;
    int value;
  };
  // Element i of the states adds 1 << i when it is positive: {1, 0, 1, ...} is 1 + 4 = 5. The 200
  // counts as one set bit, and the -3 counts as clear, so its row yields only 128 from element 7.
  const std::vector<row> rows = {
      {{1, 0, 1, 0, 0, 0, 0, 0}, 5},   {{1, 1, 1, 1, 1, 1, 1, 1}, 255}, {{200, 0, 0, 0, 0, 0, 0, 0}, 1},
      {{0, -3, 0, 0, 0, 0, 0, 1}, 128}, {{0, 0, 0, 0, 0, 0, 0, 0}, 0},
  };
  for (const row& r : rows) EXPECT_EQ(code.decode(r.states), r.value);
  const oxel::test::expect_assertions wrong_counts;
  // Fewer states than bits: only those given are read.
  EXPECT_EQ(code.decode({1, 1}), 3);
  EXPECT_EQ(binary_code().decode({1, 1}), 0);
}

class binary_code_bits : public ::testing::Test {
 protected:
  void SetUp() override { timing::set_time_source(clock.function()); }
  void TearDown() override { timing::set_time_source({}); }
  oxel::test::fake_clock clock;
};

TEST_F(binary_code_bits, get_bit_is_the_shifted_bit_and_reports_out_of_range_at_most_once_a_second) {
  const binary_code code = make_code(1024, binary_code::gaussian_grid, 0);
  int wrong = 0;
  for (int v = 0; v < 1024; ++v)
    for (int i = 0; i < 10; ++i)
      if (code.get_bit(i, v) != ((v >> i) & 1)) ++wrong;
  EXPECT_EQ(wrong, 0);

  const oxel::test::expect_assertions out_of_range;
  // Iteration 10 of 10 bits on a position inside a wider code: the bit is
  // still returned. The loop above passed the site, so it is quiet for a second.
  binary_code wide = code;
  // Only resolution_ grows; the bit count stays 10. Position 3077 is therefore in range, and just
  // the iterations 10 to 12 are out of range. Its binary form 110000000101 has bits 10 and 11 set
  // and bit 12 clear.
  wide.resolution_ = 4096;
  const int position = 2048 + 1024 + 5;
  std::uint64_t before = reported_assertion_count();
  EXPECT_EQ(wide.get_bit(10, position), 1);
  EXPECT_EQ(reported_assertion_count() - before, 0u);
  // Past the quiet second, the first of the next three calls reports and silences the other two.
  clock.advance_ms(1001);
  before = reported_assertion_count();
  EXPECT_EQ(wide.get_bit(10, position), 1);
  EXPECT_EQ(wide.get_bit(11, position), 1);
  EXPECT_EQ(wide.get_bit(12, position), 0);
  EXPECT_EQ(reported_assertion_count() - before, 1u) << "one report a second";
  clock.advance_ms(600);
  EXPECT_EQ(wide.get_bit(10, position), 1);
  EXPECT_EQ(reported_assertion_count() - before, 1u);
  clock.advance_ms(401);
  EXPECT_EQ(wide.get_bit(10, position), 1);
  EXPECT_EQ(reported_assertion_count() - before, 2u);

  // A position past the resolution has a site of its own, last passed two seconds ago.
  before = reported_assertion_count();
  // Here the positions exceed the resolution of 1024 while the iterations are valid. 1025 is 1024
  // + 1 and 1032 is 1024 + 8, so bits 0 and 3 are set.
  EXPECT_EQ(code.get_bit(0, 1025), 1);
  EXPECT_EQ(code.get_bit(3, 1032), 1);  // 0b10000001000
  EXPECT_EQ(reported_assertion_count() - before, 1u);
  clock.advance_ms(1001);
  EXPECT_EQ(code.get_bit(3, 1032), 1);
  EXPECT_EQ(reported_assertion_count() - before, 2u);
  // Shifting a 32-bit int by 40 is undefined in C++, so get_bit cannot hand this iteration to a
  // plain int shift.
  EXPECT_EQ(code.get_bit(40, 3), 0) << "shifts past 31 give 0";
}

// Pattern frames drawn into a 64 x 64 target, read back with rows from the bottom.
class pattern_drawing : public gl::test::texture_test {
 protected:
  static constexpr int size = 64;

  // Frame `frame` of `code` drawn over `background` in `colour`; also checks
  // that the GL state the drawing changes comes back.
  std::vector<rgba_f> draw(const binary_code& code, int frame, const rgba_f& colour = {1, 1, 1, 1},
                           float background = 0, int width = size, int height = size) {
    shader_target target(size, size, false);
    EXPECT_TRUE(target.complete());
    glClearColor(background, background, background, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, size, 0, size, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The offset makes the caller's matrix differ from the identity: a pattern drawn through it
    // would land 3 pixels right and 5 up, and a matrix reset instead of restored would fail the
    // comparison below.
    glTranslatef(3, 5, 0);
    // Depth test, line smoothing and width 3 all differ from GL's defaults, so code that resets
    // them rather than restoring them is caught.
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(3);
    std::array<float, 16> projection_before{};
    std::array<float, 16> model_view_before{};
    glGetFloatv(GL_PROJECTION_MATRIX, projection_before.data());
    glGetFloatv(GL_MODELVIEW_MATRIX, model_view_before.data());
    glColor4f(colour[0], colour[1], colour[2], colour[3]);
    draw_pattern(code, frame, width, height);

    std::array<float, 16> projection_after{};
    std::array<float, 16> model_view_after{};
    glGetFloatv(GL_PROJECTION_MATRIX, projection_after.data());
    glGetFloatv(GL_MODELVIEW_MATRIX, model_view_after.data());
    GLfloat line_width = 0;
    glGetFloatv(GL_LINE_WIDTH, &line_width);
    EXPECT_EQ(projection_after, projection_before) << "frame " << frame;
    EXPECT_EQ(model_view_after, model_view_before) << "frame " << frame;
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << "frame " << frame;
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "frame " << frame;
    EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH)) << "frame " << frame;
    EXPECT_EQ(line_width, 3.0f) << "frame " << frame;
    // Back to the defaults, because this state belongs to the context and would carry over into
    // later drawing.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LINE_SMOOTH);
    glLineWidth(1);
    return target.read();
  }

  static const rgba_f& at(const std::vector<rgba_f>& pixels, int x, int y) {
    return pixels[static_cast<std::size_t>(y * size + x)];
  }
  // "#" for a pixel at full red, "." for one at the background level, "?" otherwise,
  // along row y (or column x when `column`).
  static std::string line_of(const std::vector<rgba_f>& pixels, int at_index, bool column, float lit, float unlit) {
    std::string s;
    for (int i = 0; i < size; ++i) {
      const float v = column ? at(pixels, at_index, i)[0] : at(pixels, i, at_index)[0];
      // Levels run from 0 to 255 and may be off by one for rounding. A value near neither level
      // becomes '?', which expected_line never produces, so the comparison fails.
      s += std::abs(v - lit) <= 1 ? '#' : std::abs(v - unlit) <= 1 ? '.' : '?';
    }
    return s;
  }
  // The expected line: '#' where `lit(i)`.
  static std::string expected_line(const std::function<bool(int)>& lit) {
    std::string s;
    for (int i = 0; i < size; ++i) s += lit(i) ? '#' : '.';
    return s;
  }
  // Where along a line the lines of a pattern of period `period` lie (0 ..
  // period): the phase of the pattern's fundamental over pixel centres.
  static double line_phase(const std::vector<rgba_f>& pixels, int at_index, bool column, int period) {
    double c = 0;
    double s = 0;
    // When period divides size, the samples hold whole periods and a constant background cancels
    // out of both sums. Green is read because the slides are drawn with a caller's colour that has
    // none.
    for (int i = 0; i < size; ++i) {
      const double v = column ? at(pixels, at_index, i)[1] : at(pixels, i, at_index)[1];
      const double angle = 2 * M_PI * (i + 0.5) / period;
      c += v * std::cos(angle);
      s += v * std::sin(angle);
    }
    // atan2 covers -pi to pi, so the phase can be negative. With period 4 and light only at pixel
    // 2, the angle is 225 degrees, atan2 gives -135, the phase is -1.5, and adding 4 yields 2.5,
    // that pixel's centre.
    double phase = std::atan2(s, c) / (2 * M_PI) * period;
    return phase < 0 ? phase + period : phase;
  }
};

TEST_F(pattern_drawing, stripe_frames_light_the_positions_whose_gray_bit_is_set) {
  // Mode 0, 16 positions on 64 pixels: 4-pixel stripes; frames 0-3 columns, 4-7 rows.
  const binary_code code = make_code(16, binary_code::gaussian_grid, size);
  ASSERT_EQ(code.get_frame_count_per_axis(), 4);
  for (int k = 0; k < 4; ++k) {
    const std::vector<rgba_f> columns = draw(code, k);
    EXPECT_EQ(line_of(columns, 20, false, 255, 0), expected_line([&](int x) { return gray_bit_set(k, x / 4); }))
        << "column frame " << k;
    EXPECT_EQ(line_of(columns, 7, true, 255, 0), expected_line([&](int) { return gray_bit_set(k, 7 / 4); }))
        << "column frame " << k << " fills whole columns";
    const std::vector<rgba_f> rows = draw(code, 4 + k);
    EXPECT_EQ(line_of(rows, 33, true, 255, 0), expected_line([&](int y) { return gray_bit_set(k, y / 4); }))
        << "row frame " << k;
  }
  // Mode 2 on a code that covers the target: one-pixel lines, each bit then its inverse.
  const binary_code inverted = make_code(64, binary_code::gray_inverted, size);
  EXPECT_EQ(line_of(draw(inverted, 0), 10, false, 255, 0), expected_line([](int x) { return gray_bit_set(0, x); }));
  EXPECT_EQ(line_of(draw(inverted, 1), 10, false, 255, 0), expected_line([](int x) { return !gray_bit_set(0, x); }));
  EXPECT_EQ(line_of(draw(inverted, 6), 10, false, 255, 0), expected_line([](int x) { return gray_bit_set(3, x); }));
  EXPECT_EQ(line_of(draw(inverted, 12), 10, true, 255, 0), expected_line([](int y) { return gray_bit_set(0, y); }))
      << "frame 2 x bits starts the rows";
  EXPECT_EQ(line_of(draw(inverted, 13), 10, true, 255, 0), expected_line([](int y) { return !gray_bit_set(0, y); }));
}

TEST_F(pattern_drawing, white_black_and_reference_frames) {
  const binary_code code = make_code(16, binary_code::gaussian_grid, size);
  const int white = code.get_total_frame_count();
  // 4 bits on each of two axes plus the reference frame make 9, numbered 0 to 8, so 9 is white and
  // 10 is black.
  ASSERT_EQ(white, 9);

  // White fills in the caller's colour; black adds nothing to the background.
  const std::vector<rgba_f> filled = draw(code, white, {0.5f, 0.5f, 0.5f, 1});
  const std::vector<rgba_f> black = draw(code, white + 1, {1, 1, 1, 1}, 0.25f);
  int off_white = 0;
  int off_black = 0;
  for (std::size_t i = 0; i < filled.size(); ++i) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(filled[i][static_cast<std::size_t>(c)] - 128) > 1) ++off_white;
      if (std::abs(black[i][static_cast<std::size_t>(c)] - 64) > 1) ++off_black;
    }
  }
  EXPECT_EQ(off_white, 0);
  EXPECT_EQ(off_black, 0);

  // Frame 2P: one spot per code cell, brightest at the cell's centre.
  const std::vector<rgba_f> spots = draw(code, 2 * code.get_frame_count_per_axis(), {1, 0.5f, 0, 1});
  int cells_off_centre = 0;
  int dark_centres = 0;
  for (int cy = 0; cy < 16; ++cy)
    for (int cx = 0; cx < 16; ++cx) {
      int best_x = -1;
      int best_y = -1;
      float best = -1;
      for (int y = 4 * cy; y < 4 * cy + 4; ++y)
        for (int x = 4 * cx; x < 4 * cx + 4; ++x)
          if (at(spots, x, y)[0] > best) {
            best = at(spots, x, y)[0];
            best_x = x;
            best_y = y;
          }
      if (best < 128) ++dark_centres;
      // A 4-pixel cell has its centre between pixels 1 and 2, so either may be the brightest; 0 or
      // 3 means a shifted spot.
      if (best_x % 4 == 0 || best_x % 4 == 3 || best_y % 4 == 0 || best_y % 4 == 3) ++cells_off_centre;
      // The corner of the cell is much darker than its centre.
      if (at(spots, 4 * cx, 4 * cy)[0] > 0.5f * best) ++cells_off_centre;
    }
  EXPECT_EQ(dark_centres, 0);
  EXPECT_EQ(cells_off_centre, 0);
  EXPECT_NEAR(at(spots, 33, 33)[1], at(spots, 33, 33)[0] * 0.5f, 2.0f) << "spots take the caller's colour";
  EXPECT_EQ(at(spots, 33, 33)[2], 0.0f);
}

TEST_F(pattern_drawing, slide_lines_are_white_and_move_by_one_step_of_the_cell_per_frame) {
  // 16 positions on 64 pixels: 4-pixel cells, S = 8, slides move by half a pixel.
  const binary_code code = make_code(16, binary_code::sliding_pattern, size);
  ASSERT_EQ(code.get_slide_count(), 8);
  const int per_axis = code.get_frame_count_per_axis();
  // Slides follow the 4 bit frames of their axis: 4 to 11 for x and, with 12 frames per axis, 16
  // to 23 for y.
  const int bits = code.max_iteration_;
  for (int s = 0; s < 8; ++s) {
    const std::vector<rgba_f> columns = draw(code, bits + s, {0.4f, 0, 0, 1});
    const std::vector<rgba_f> rows = draw(code, per_axis + bits + s, {0.4f, 0, 0, 1});
    float brightest = 0;
    for (const rgba_f& p : columns) brightest = std::max(brightest, p[1]);
    EXPECT_GE(brightest, 200.0f) << "white lines whatever the colour, slide " << s;
    const double expected = 0.5 * s;
    // Phases wrap at the 4-pixel period, so the distance is taken around the circle: 3.9 against 0
    // is 0.1 apart, not 3.9.
    const auto near_phase = [&](double phase) {
      const double d = std::fmod(std::abs(phase - expected), 4.0);
      return std::min(d, 4.0 - d);
    };
    // A tolerance of 0.15 is under half the 0.5 pixel step, so a frame showing a neighbouring
    // slide fails.
    EXPECT_LE(near_phase(line_phase(columns, 30, false, 4)), 0.15) << "x slide " << s;
    EXPECT_LE(near_phase(line_phase(rows, 30, true, 4)), 0.15) << "y slide " << s;
    EXPECT_EQ(at(rows, 30, 20)[1], at(rows, 50, 20)[1]) << "y slides are horizontal lines";
  }
}

TEST_F(pattern_drawing, edge_frames_draw_the_left_edge_of_the_lit_cells) {
  // Mode 3, 8 positions on 64 pixels: 8-pixel cells, 5-pixel white lines.
  const binary_code code = make_code(8, binary_code::stripe_edges, size);
  ASSERT_EQ(code.get_frame_count_per_axis(), 4);
  const auto edges = [&](const std::vector<rgba_f>& pixels, bool column) {
    std::string s;
    for (int i = 0; i < 8; ++i) {
      // Samples the first pixel of each cell, on the edge line, and the pixel 4 further on. GL
      // centres a line on its coordinates, so 5 pixels of width reach about 2.5 to either side and
      // leave the middle black.
      const float edge = column ? at(pixels, 20, 8 * i)[1] : at(pixels, 8 * i, 20)[1];
      const float middle = column ? at(pixels, 20, 8 * i + 4)[1] : at(pixels, 8 * i + 4, 20)[1];
      EXPECT_EQ(middle, 0.0f) << "cell middles stay dark";
      s += edge >= 200 ? '#' : edge == 0 ? '.' : '?';
    }
    return s;
  };
  const std::string all(8, '#');
  // 8 positions take 3 bits, so frames 0 to 2 carry bits and frame 3 all edges; the y axis repeats
  // this as 4 to 7.
  EXPECT_EQ(edges(draw(code, 3, {0.3f, 0, 0, 1}), false), all) << "the last x frame shows every edge, in white";
  EXPECT_EQ(edges(draw(code, 7), true), all) << "the last y frame";
  std::string bit0;
  for (int i = 0; i < 8; ++i) bit0 += gray_bit_set(0, i) ? '#' : '.';
  EXPECT_EQ(edges(draw(code, 0), false), bit0);
  EXPECT_EQ(edges(draw(code, 4), true), bit0);
}

TEST_F(pattern_drawing, sizes_of_zero_draw_at_the_total_resolution) {
  // Mode 2 draws one line per pattern pixel: at a total resolution of 32 on
  // the 64-pixel target each line covers every other column, and a bit and
  // its inverse together light 32 columns.
  const binary_code half = make_code(64, binary_code::gray_inverted, 32);
  const std::vector<rgba_f> bit = draw(half, 0, {1, 1, 1, 1}, 0, 0, 0);
  const std::vector<rgba_f> inverse = draw(half, 1, {1, 1, 1, 1}, 0, 0, 0);
  int lit = 0;
  for (int x = 0; x < size; ++x)
    if (at(bit, x, 10)[0] > 0 || at(inverse, x, 10)[0] > 0) ++lit;
  EXPECT_EQ(lit, 32);
  const std::vector<rgba_f> full_bit = draw(make_code(64, binary_code::gray_inverted, size), 0, {1, 1, 1, 1}, 0, 0, 0);
  EXPECT_EQ(line_of(full_bit, 10, false, 255, 0), expected_line([](int x) { return gray_bit_set(0, x); }));

  // Without a total resolution a size of zero draws nothing.
  const std::vector<rgba_f> nothing = draw(make_code(16, binary_code::gaussian_grid, 0), 9, {1, 1, 1, 1}, 0, 0, 0);
  EXPECT_EQ(line_of(nothing, 10, false, 255, 0), std::string(size, '.'));
}

TEST_F(pattern_drawing, the_effects_draw_shows_gray_inverted_positions_as_stripes_over_a_larger_area) {
  // 4 positions over 64 pixels: each a 16-pixel stripe, the bit then its inverse.
  const binary_code code = make_code(4, binary_code::gray_inverted, 4);
  const auto member_draw = [&](int frame) {
    shader_target target(size, size, false);
    glColor4f(1, 1, 1, 1);
    code.draw_pattern(frame, size, size);
    return target.read();
  };
  EXPECT_EQ(line_of(member_draw(0), 5, false, 255, 0), expected_line([](int x) { return gray_bit_set(0, x / 16); }));
  EXPECT_EQ(line_of(member_draw(1), 5, false, 255, 0), expected_line([](int x) { return !gray_bit_set(0, x / 16); }));
  // 2 bits with their inverses make 4 frames per axis, so 6 and 7 are bit 1 and its inverse on the
  // rows.
  EXPECT_EQ(line_of(member_draw(6), 5, true, 255, 0), expected_line([](int y) { return gray_bit_set(1, y / 16); }));
  EXPECT_EQ(line_of(member_draw(7), 5, true, 255, 0), expected_line([](int y) { return !gray_bit_set(1, y / 16); }));
}

using spot_texture_upload = gl::test::texture_test;

TEST_F(spot_texture_upload, the_profile_row_is_made_once_and_an_abandoned_name_is_never_queued) {
  const std::array<std::uint8_t, gaussian_spot::samples> profile = gaussian_spot::profile();
  spot_texture spot({profile.begin(), profile.end()});
  EXPECT_FALSE(spot.get_texture().is_valid());
  ASSERT_TRUE(spot.upload());
  gl::texture_rectangle& texture = spot.get_texture();
  ASSERT_TRUE(texture.is_valid());
  EXPECT_EQ(texture.get_width(), gaussian_spot::samples);
  EXPECT_EQ(texture.get_height(), 1);
  EXPECT_EQ(texture.get_format(), GL_RGB);
  // Each byte becomes a grey texel of that level.
  const std::vector<std::uint8_t> texels = gl::test::read_texture_rgba(texture);
  int off = 0;
  // Texels are read back as four bytes each; red, green and blue must equal the profile byte, and
  // alpha is not compared.
  for (std::size_t i = 0; i < profile.size(); ++i)
    for (std::size_t c = 0; c < 3; ++c)
      if (texels[4 * i + c] != profile[i]) ++off;
  EXPECT_EQ(off, 0);
  EXPECT_EQ(profile.front(), 255);
  EXPECT_LT(profile.back(), 10);

  const GLuint first = texture.get_id();
  EXPECT_FALSE(spot.upload()) << "an existing texture is kept";
  EXPECT_EQ(spot.get_texture().get_id(), first);

  // abandon drops the name without queuing it for deletion and leaves the texture invalid, so the
  // next upload creates one again.
  spot.abandon();
  EXPECT_FALSE(spot.get_texture().is_valid());
  EXPECT_TRUE(manager->get_delete_queue().empty()) << "the name of another context is not ours to delete";
  EXPECT_TRUE(spot.upload());
  EXPECT_TRUE(spot.get_texture().is_valid());
}

}  // namespace
}  // namespace oxel::structured_light
