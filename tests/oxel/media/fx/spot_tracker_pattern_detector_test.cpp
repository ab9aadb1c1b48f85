// The spot tracker (its saved block, its spot and how it follows) and the
// pattern detector (its colour classes and cluster boxes), drawn on the
// software renderer.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/media/fx/light_point_tracker_fx.h"
#include "oxel/media/fx/pattern_detector_fx.h"
#include "oxel/media/fx/spot_tracker_fx.h"
#include "tests/oxel/media/fx/filter_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::media::fx {
namespace {

using test::image;
using test::rgba_f;

struct parameter_row {
  const char* name;
  int id;
  int type;
  double min, max, value;
};

void expect_parameters(const light_fx& fx, const std::vector<parameter_row>& rows) {
  const std::vector<fx_parameter>& parameters = fx.get_parameters();
  ASSERT_EQ(parameters.size(), rows.size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(rows[k].name);
    EXPECT_EQ(parameters[k].name, rows[k].name);
    EXPECT_EQ(parameters[k].id, rows[k].id);
    EXPECT_EQ(parameters[k].type, rows[k].type);
    EXPECT_EQ(parameters[k].min_value, rows[k].min);
    EXPECT_EQ(parameters[k].max_value, rows[k].max);
    EXPECT_EQ(parameters[k].value, rows[k].value);
    EXPECT_EQ(parameters[k].default_value, rows[k].value);
    EXPECT_TRUE(parameters[k].tooltip.empty());
  }
}

// Effects drawn into a target under the unit view (filter_test::unit_frame).
class vision_fx_test : public test::filter_test {};

// ---- Spot tracker ----

TEST_F(vision_fx_test, the_spot_tracker_has_five_sliders_and_saves_its_own_block) {
  Spot_tracker_fx fx;
  EXPECT_EQ(fx.get_input_count(), 2);
  EXPECT_EQ(fx.get_class_name(), "Spot_tracker_fx");
  expect_parameters(fx, {{"radius", 3, fx_parameter_type::slider, 0, 1, 0.3},
                         {"ratio", 4, fx_parameter_type::slider, 0, 1, 1.0},
                         {"soft_edge", 5, fx_parameter_type::slider, 0, 1, 0.1},
                         {"width", 7, fx_parameter_type::slider, 0, 1, 0.02},
                         {"Filter", 8, fx_parameter_type::slider, 0, 1, 0.7}});
  EXPECT_EQ(test::saved_text(fx),
            "<Spot_tracker_fx>\n<width> 0.02 </width> <height> 0.7 </height> <radius> 0.3 </radius> "
            "<ratio> 1 </ratio> <soft> 0.1 </soft> <resolution> 20 </resolution> \n</Spot_tracker_fx>\n");

  // The filter is kept under the height tag; tags come in any order, unknown
  // tokens are skipped and the values reach the sliders.
  test::load_text(fx, "<Spot_tracker_fx> <soft> 0.25 </soft> <extra> 3 <height> 0.5 </height> <resolution> 7 </resolution> "
           "<radius> 0.125 </radius> </Spot_tracker_fx>");
  EXPECT_EQ(fx.get_filter(), 0.5);
  EXPECT_EQ(fx.get_parameter(8).value, 0.5);
  EXPECT_EQ(fx.get_soft_edge(), 0.25);
  EXPECT_EQ(fx.get_parameter(5).value, 0.25);
  EXPECT_EQ(fx.get_radius(), 0.125);
  EXPECT_EQ(fx.get_resolution(), 7);
  EXPECT_EQ(fx.get_ratio(), 1.0) << "a missing tag keeps the member";

  // The panel's sliders reach the members; written and read again, the same text.
  fx.set_parameter_value(4, 0.5, true);
  fx.set_parameter_value(7, 0.75, true);
  EXPECT_EQ(fx.get_ratio(), 0.5);
  EXPECT_EQ(fx.get_width(), 0.75);
  Spot_tracker_fx copy;
  test::load_text(copy, test::saved_text(fx));
  EXPECT_EQ(test::saved_text(copy), test::saved_text(fx));
  copy.set_parameter_value(3, std::numeric_limits<double>::quiet_NaN(), true);
  EXPECT_NE(test::saved_text(copy).find("<radius> 0 </radius>"), std::string::npos) << "a value that is not finite is saved as 0";

  // Another effect's block stays in the stream; a wrong closing tag is logged.
  std::istringstream other("<glass_fx> </glass_fx>");
  copy.read(other);
  std::string token;
  other >> token;
  EXPECT_EQ(token, "<glass_fx>");
  const oxel::test::log_capture log;
  Spot_tracker_fx cut;
  test::load_text(cut, "<Spot_tracker_fx> <ratio> 0.25 </soft> <width> 0.5 </width>");
  EXPECT_EQ(cut.get_ratio(), 0.25);
  EXPECT_EQ(cut.get_width(), 0.5);
  // The wrong closing tag and the missing end tag: the block's one warning.
  EXPECT_EQ(log.count(oxel::WARNING,
                      "effect record <Spot_tracker_fx>: the saved record has \"</soft>\" where "
                      "</ratio> belongs; reading goes on"),
            1)
      << ::testing::PrintToString(log.texts(oxel::WARNING));
  EXPECT_EQ(log.count(oxel::WARNING), 1) << ::testing::PrintToString(log.texts(oxel::WARNING));
  EXPECT_EQ(log.count(oxel::ERROR), 0);
}

TEST_F(vision_fx_test, without_a_light_point_tracker_the_spot_drifts_towards_the_origin_by_the_filter) {
  Spot_tracker_fx fx;
  fx.set_parameter_value(8, 0.0, true);
  fx.follow(1.0, 0.75);
  EXPECT_EQ(fx.get_x(), 1.0) << "a filter of 0 follows at once";
  EXPECT_EQ(fx.get_y(), 0.75);
  fx.follow(-0.01, 0.5);
  EXPECT_EQ(fx.get_x(), 1.0) << "a point with a negative coordinate leaves the spot where it is";
  EXPECT_EQ(fx.get_y(), 0.75);

  fx.set_parameter_value(8, 0.5, true);
  const image input(8, 8, {1, 1, 1, 1});
  give(fx, input, 0);
  unit_frame(fx, 16, 16);
  EXPECT_DOUBLE_EQ(fx.get_x(), 0.5);
  EXPECT_DOUBLE_EQ(fx.get_y(), 0.375);
  const std::vector<rgba_f> out = unit_frame(fx, 16, 16);
  EXPECT_DOUBLE_EQ(fx.get_x(), 0.25);
  EXPECT_DOUBLE_EQ(fx.get_y(), 0.1875);
  EXPECT_EQ(frame_pixel(out, 16, 4, 3), (rgba_f{255, 255, 255, 255})) << "the spot is drawn where it now is";
  EXPECT_EQ(frame_pixel(out, 16, 15, 15), (rgba_f{0, 0, 0, 0})) << "the rest is cleared";
}

// A light point tracker that has run steers the spot to its point; once it
// finds no light (a negative point) the spot stays where it was.
TEST_F(vision_fx_test, the_spot_follows_a_running_light_point_tracker_and_stays_when_it_loses_the_light) {
  light_point_tracker_fx tracker;
  tracker.init();
  image light(16, 16);
  light.at(4, 12) = {0, 0, 1, 1};
  give(tracker, light, 0);
  frame(tracker, 16, 16);
  ASSERT_NEAR(tracker.get_point().x, 0.25, 1e-12);
  ASSERT_NEAR(tracker.get_point().y, 0.75, 1e-12);

  Spot_tracker_fx fx;
  fx.set_parameter_value(8, 0.5, true);
  const image input(8, 8, {1, 1, 1, 1});
  give(fx, input, 0);
  unit_frame(fx, 16, 16);
  EXPECT_DOUBLE_EQ(fx.get_x(), 0.125) << "half way from the origin by the filter";
  EXPECT_DOUBLE_EQ(fx.get_y(), 0.375);
  unit_frame(fx, 16, 16);
  EXPECT_DOUBLE_EQ(fx.get_x(), 0.1875);
  EXPECT_DOUBLE_EQ(fx.get_y(), 0.5625);

  give(tracker, image(16, 16), 0);
  frame(tracker, 16, 16);
  ASSERT_LT(tracker.get_point().x, 0.0);
  unit_frame(fx, 16, 16);
  EXPECT_DOUBLE_EQ(fx.get_x(), 0.1875) << "a tracker without a point leaves the spot";
  EXPECT_DOUBLE_EQ(fx.get_y(), 0.5625);
  fx.release_gl_resources();
  tracker.release_gl_resources();
}

TEST_F(vision_fx_test, the_spot_is_an_ellipse_of_its_radius_and_ratio_with_its_soft_edge) {
  const int size = 64;
  struct row {
    double radius, ratio, soft_edge;
    int white_columns, white_rows;  // white pixels across the centre
    bool ramp;                      // greys between white and black
  };
  const row rows[] = {
      {0.25, 1.0, 0.0, 32, 32, false},
      {0.25, 0.5, 0.0, 16, 32, false},  // half as wide as high
      {0.25, 1.0, 0.5, 32, 32, true},
      {0.0, 1.0, 0.5, 0, 0, false},  // nothing but the clear
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "radius " << r.radius << " ratio " << r.ratio << " soft " << r.soft_edge);
    Spot_tracker_fx fx;
    fx.set_parameter_value(8, 0.0, true);
    fx.follow(0.5, 0.5);
    fx.set_parameter_value(8, 1.0, true);  // stays at the centre
    fx.set_parameter_value(3, r.radius, true);
    fx.set_parameter_value(4, r.ratio, true);
    fx.set_parameter_value(5, r.soft_edge, true);
    give(fx, image(8, 8), 0);
    const std::vector<rgba_f> out = unit_frame(fx, size, size);
    int columns = 0;
    int rows_white = 0;
    for (int k = 0; k < size; ++k) {
      if (frame_pixel(out, size, k, size / 2)[0] == 255) ++columns;
      if (frame_pixel(out, size, size / 2, k)[1] == 255) ++rows_white;
    }
    EXPECT_NEAR(columns, r.white_columns, 1);
    EXPECT_NEAR(rows_white, r.white_rows, 1);
    int greys = 0;
    for (const rgba_f& p : out) {
      ASSERT_EQ(p[0], p[2]) << "white, grey or black only";
      if (p[0] > 10 && p[0] < 245) ++greys;
    }
    if (r.ramp) {
      EXPECT_GT(greys, 40) << "the edge ramps over a ring of 0.125 (8 pixels)";
      // Beyond (1 + soft edge) x radius all is black.
      EXPECT_EQ(frame_pixel(out, size, size / 2 + 25, size / 2)[0], 0);
      EXPECT_GT(frame_pixel(out, size, size / 2 + 18, size / 2)[0], 0);
    } else {
      EXPECT_LE(greys, 0) << "a hard edge";
    }
    if (r.radius == 0.0) {
      for (const rgba_f& p : out) ASSERT_EQ(p, (rgba_f{0, 0, 0, 0}));
    }
  }
}

// Each pixel against a reference raster of the spot: white inside the
// ellipse, falling linearly to black across the ring to (1 + soft edge)
// times its size, black beyond; a pixel may take any value the reference has
// within one pixel of it (the outline's polygon and the rasteriser's edges).
TEST_F(vision_fx_test, the_spot_and_its_ring_match_a_reference_raster_within_one_pixel) {
  const int w = 64;
  const int h = 48;
  struct row {
    double x, y, radius, ratio, soft_edge;
  };
  const row rows[] = {
      {0.5, 0.5, 0.25, 1.0, 0.5},   // round on a wide output
      {0.3, 0.6, 0.2, 0.5, 0.25},   // narrow, off centre
      {0.5, 0.5, 0.3, 1.0, 0.0},    // hard edge
      {0.1, 0.1, 0.2, 1.5, 1.0},    // wide ring cut by the corner
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "spot at " << r.x << ", " << r.y << " radius " << r.radius << " ratio "
                                    << r.ratio << " soft " << r.soft_edge);
    Spot_tracker_fx fx;
    fx.set_parameter_value(8, 0.0, true);
    fx.follow(r.x, r.y);
    fx.set_parameter_value(8, 1.0, true);  // stays
    fx.set_parameter_value(3, r.radius, true);
    fx.set_parameter_value(4, r.ratio, true);
    fx.set_parameter_value(5, r.soft_edge, true);
    give(fx, image(8, 8), 0);
    const std::vector<rgba_f> out = unit_frame(fx, w, h);
    const auto reference = [&](double ux, double uy) {
      const double d = std::hypot((ux - r.x) / (r.radius * r.ratio), (uy - r.y) / r.radius);
      if (d <= 1.0) return 255.0;
      if (d >= 1.0 + r.soft_edge) return 0.0;
      return 255.0 * (1.0 + r.soft_edge - d) / r.soft_edge;
    };
    int wrong = 0;
    int white = 0;
    int grey = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double low = 255.0;
        double high = 0.0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const double value = reference((x + 0.5 + dx) / w, (y + 0.5 + dy) / h);
            low = std::min(low, value);
            high = std::max(high, value);
          }
        const float got = frame_pixel(out, w, x, y)[0];
        if (got < low - 2.0 || got > high + 2.0) {
          if (wrong++ < 5) ADD_FAILURE() << "pixel " << x << ", " << y << ": " << got << " outside " << low << " to " << high;
        }
        if (got == 255.0f) ++white;
        if (got > 0.0f && got < 255.0f) ++grey;
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(white, 20) << "the spot shows";
    if (r.soft_edge > 0.0) { EXPECT_GT(grey, 20) << "the ring shows"; }
  }
}

TEST_F(vision_fx_test, the_spot_tracker_without_a_first_input_or_a_size_draws_nothing_and_stays) {
  Spot_tracker_fx fx;
  fx.set_parameter_value(8, 0.0, true);
  fx.follow(0.5, 0.5);
  for (const rgba_f& p : unit_frame(fx, 8, 8)) ASSERT_EQ(p, (rgba_f{51, 102, 153, 255}));
  give(fx, image(8, 8), 0);
  fx.render(0, 8);
  EXPECT_EQ(fx.get_x(), 0.5);
  EXPECT_EQ(fx.get_y(), 0.5);
}

// ---- Pattern detector ----

// An input of 2 x 2 blocks, so that its half-size copy holds one pixel per
// block whatever texel the reduction picks: `block(x, y)` gives the colour of
// analysed pixel (x, y).
template <typename F>
image blocks(int u, int v, F block) {
  image input(2 * u, 2 * v);
  for (int y = 0; y < 2 * v; ++y)
    for (int x = 0; x < 2 * u; ++x) input.at(x, y) = block(x / 2, y / 2);
  return input;
}

constexpr rgba_f black{0, 0, 0, 1};
constexpr rgba_f red{1, 0, 0, 1};
constexpr rgba_f green{0, 1, 0, 1};
constexpr rgba_f blue{0, 0, 1, 1};
constexpr rgba_f yellow{1, 1, 0, 1};

bool inside(int x, int y, int x0, int y0, int x1, int y1) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }

TEST_F(vision_fx_test, the_pattern_detector_has_its_seven_parameters) {
  pattern_detector_fx fx;
  EXPECT_EQ(fx.get_input_count(), 1);
  EXPECT_EQ(fx.get_class_name(), "pattern_detector_fx");
  expect_parameters(fx, {{"treshold", 3, fx_parameter_type::slider, 0, 0.5, 0.01},
                         {"power", 4, fx_parameter_type::slider, 1, 5, 1},
                         {"distance", 5, fx_parameter_type::slider, 0.1, 5, 1},
                         {"window_size", 8, fx_parameter_type::slider, 0, 1, 0.3},
                         {"id_treshold", 7, fx_parameter_type::slider, 0, 1, 0.3},
                         {"show_debug", 9, fx_parameter_type::toggle, 0, 1, 0},
                         {"feel_lucky", 10, fx_parameter_type::toggle, 0, 1, 0}});
  for (const auto& k : fx.get_classes()) {
    EXPECT_EQ(k.count, 0);
    EXPECT_TRUE(k.xs.empty());
  }
}

TEST_F(vision_fx_test, pixels_sort_into_four_classes_and_the_green_and_blue_clusters_get_their_boxes) {
  // 32 x 16 analysed pixels.
  const int u = 32;
  const int v = 16;
  const image input = blocks(u, v, [](int x, int y) {
    if (inside(x, y, 4, 4, 7, 8)) return green;    // 4 x 5
    if (inside(x, y, 20, 2, 24, 4)) return blue;   // 5 x 3
    if (inside(x, y, 12, 12, 13, 13)) return red;  // 2 x 2
    if (x == 30 && y == 0) return yellow;
    if (x == 31 && y == 0) return rgba_f{1, 0, 1, 1};  // red and blue: red
    if (x == 31 && y == 1) return rgba_f{0, 1, 1, 1};  // green and blue: green
    return black;
  });
  pattern_detector_fx fx;
  fx.set_parameter_value(8, 0.5, true);  // windows of 16 x 8 around the middles
  give(fx, input, 0);
  const std::vector<rgba_f> out = unit_frame(fx, u, v);

  const auto& classes = fx.get_classes();
  EXPECT_EQ(classes[0].count, 5);
  EXPECT_EQ(classes[1].count, 21);
  EXPECT_EQ(classes[2].count, 15);
  EXPECT_EQ(classes[3].count, 1);
  EXPECT_EQ(fx.get_most_populated(), 1);
  ASSERT_EQ(classes[3].xs.size(), 1u);
  EXPECT_DOUBLE_EQ(classes[3].xs[0], 30.0 / 32.0);
  EXPECT_DOUBLE_EQ(classes[3].ys[0], 0.0);
  EXPECT_DOUBLE_EQ(classes[2].sum_x, 3 * (20 + 21 + 22 + 23 + 24) / 32.0);
  EXPECT_DOUBLE_EQ(classes[2].sum_y, 5 * (2 + 3 + 4) / 16.0);

  // The boxes cover the pure green and blue pixels in the window around each
  // class's middle (the green and blue pixel at (31, 1) is outside it).
  for (int y = 0; y < v; ++y)
    for (int x = 0; x < u; ++x) {
      const rgba_f p = frame_pixel(out, u, x, y);
      if (inside(x, y, 4, 4, 7, 8)) EXPECT_EQ(p, (rgba_f{0, 255, 0, 255})) << x << ", " << y;
      else if (inside(x, y, 20, 2, 24, 4)) EXPECT_EQ(p, (rgba_f{0, 0, 255, 255})) << x << ", " << y;
      else EXPECT_EQ(p, (rgba_f{0, 0, 0, 0})) << x << ", " << y;
    }
}

TEST_F(vision_fx_test, small_classes_count_nothing_and_the_lucky_mode_marks_only_the_largest) {
  const int u = 32;
  const int v = 16;
  // A green cluster of 3 pixels, a blue one of 12.
  const image input = blocks(u, v, [](int x, int y) {
    if (y == 8 && x >= 4 && x <= 6) return green;
    if (inside(x, y, 20, 6, 23, 8)) return blue;
    return black;
  });
  struct row {
    double id_threshold;
    bool lucky;
    int green_count;
    bool green_box, blue_box;
  };
  // 512 analysed pixels: an id threshold of 1 asks for 5 pixels, 0.3 for 1.
  const row rows[] = {{0.3, false, 3, true, true}, {1.0, false, 0, false, true}, {0.3, true, 3, false, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "id threshold " << r.id_threshold << " lucky " << r.lucky);
    pattern_detector_fx fx;
    fx.set_parameter_value(7, r.id_threshold, true);
    fx.set_parameter_value(10, r.lucky ? 1.0 : 0.0, true);
    give(fx, input, 0);
    const std::vector<rgba_f> out = unit_frame(fx, u, v);
    EXPECT_EQ(fx.get_classes()[1].count, r.green_count);
    EXPECT_EQ(fx.get_classes()[2].count, 12);
    EXPECT_EQ(frame_pixel(out, u, 5, 8)[1], r.green_box ? 255 : 0);
    EXPECT_EQ(frame_pixel(out, u, 21, 7)[2], r.blue_box ? 255 : 0);
  }
}

// Each row: an input of analysed pixels and the colour every output pixel
// must have (boxes are drawn at the analysed size, which is the output here).
TEST_F(vision_fx_test, boxes_follow_the_window_and_the_border_and_nothing_is_drawn_without_a_marked_class) {
  const int u = 32;
  const int v = 16;
  using colour_at = std::function<rgba_f(int, int)>;
  struct row {
    const char* what;
    double id_threshold;
    bool lucky;
    colour_at input;
    colour_at expected;  // 255 per channel, or the cleared target
  };
  const rgba_f none{0, 0, 0, 0};
  const rgba_f green_box{0, 255, 0, 255};
  const rgba_f blue_box{0, 0, 255, 255};
  const auto nothing = [&](int, int) { return none; };
  // Red the largest class, green and blue smaller.
  const colour_at red_first = [](int x, int y) {
    if (inside(x, y, 0, 0, 9, 4)) return red;
    if (inside(x, y, 14, 8, 16, 9)) return green;
    if (inside(x, y, 24, 8, 26, 9)) return blue;
    return black;
  };
  const row rows[] = {
      {"an all-black input", 0.3, false, [](int, int) { return black; }, nothing},
      {"a dominant class under the id threshold", 1.0, false,
       [](int x, int y) { return x == 10 && y < 2 ? green : black; }, nothing},
      {"lucky with red dominant", 0.3, true, red_first, nothing},
      {"not lucky with red dominant", 0.3, false, red_first,
       [&](int x, int y) {
         return inside(x, y, 14, 8, 16, 9) ? green_box : inside(x, y, 24, 8, 26, 9) ? blue_box : none;
       }},
      {"markers in two corners", 0.3, false,
       [](int x, int y) { return inside(x, y, 0, 0, 3, 3) ? green : inside(x, y, 28, 12, 31, 15) ? blue : black; },
       [&](int x, int y) { return inside(x, y, 0, 0, 3, 3) ? green_box : inside(x, y, 28, 12, 31, 15) ? blue_box : none; }},
      // 12 columns with their middle at 10: the window of 0.3 x 32 takes
      // columns 6 to 13 (4 to the left, 3 to the right).
      {"a marker wider than the window", 0.3, false, [](int x, int y) { return y == 8 && x >= 4 && x <= 15 ? green : black; },
       [&](int x, int y) { return y == 8 && x >= 6 && x <= 13 ? green_box : none; }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    pattern_detector_fx fx;
    fx.set_parameter_value(7, r.id_threshold, true);
    fx.set_parameter_value(10, r.lucky ? 1.0 : 0.0, true);
    give(fx, blocks(u, v, r.input), 0);
    const std::vector<rgba_f> out = unit_frame(fx, u, v);
    int wrong = 0;
    for (int y = 0; y < v; ++y)
      for (int x = 0; x < u; ++x)
        if (frame_pixel(out, u, x, y) != r.expected(x, y) && wrong++ < 5)
          ADD_FAILURE() << "pixel " << x << ", " << y;
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(vision_fx_test, with_show_debug_the_analysed_picture_shows_under_the_boxes) {
  const int u = 16;
  const int v = 8;
  const image input = blocks(u, v, [](int x, int y) {
    if (inside(x, y, 6, 3, 8, 5)) return blue;
    if (x < 2 && y < 2) return red;
    return black;
  });
  pattern_detector_fx fx;
  fx.set_parameter_value(9, 1.0, true);
  give(fx, input, 0);
  const std::vector<rgba_f> out = unit_frame(fx, 2 * u, 2 * v);
  ASSERT_TRUE(fx.get_debug_texture().is_valid());
  EXPECT_EQ(fx.get_debug_texture().get_width(), u);
  EXPECT_EQ(frame_pixel(out, 2 * u, 1, 1), (rgba_f{255, 0, 0, 255})) << "the red corner of the analysed picture";
  EXPECT_EQ(frame_pixel(out, 2 * u, 14, 8), (rgba_f{0, 0, 255, 255})) << "the blue box";
  EXPECT_EQ(frame_pixel(out, 2 * u, 28, 12)[0], 0);
}

}  // namespace
}  // namespace oxel::media::fx
