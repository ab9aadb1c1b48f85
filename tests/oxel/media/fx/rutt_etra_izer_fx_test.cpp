#include <GL/glew.h>
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "oxel/media/fx/rutt_etra_izer_fx.h"
#include "tests/oxel/media/fx/filter_test_support.h"

// The scan-line relief: which samples are drawn, the view it needs, and its
// saved values.
namespace oxel::media::fx {
namespace {

using test::image;
using test::rgba_f;

constexpr int re_side = 16;

class rutt_etra_izer_fx_test : public test::filter_test {
 protected:
  // One frame under the unit view hosts set up, over a grey target.
  static std::vector<rgba_f> unit_frame(light_fx& fx) {
    shader_target target(re_side, re_side, false);
    glClearColor(0.2f, 0.2f, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    fx.process(re_side, re_side);
    return target.read();
  }
};

TEST_F(rutt_etra_izer_fx_test, samples_are_dropped_at_the_ends_and_outside_the_limits_that_are_set) {
  struct row {
    int height, previous;
    double min_depth, max_depth, distance;
    bool kept;
  };
  const row rows[] = {
      {128, -1, 1, 0, 0, true},     // the defaults drop nothing in between
      {1, -1, 1, 0, 0, true},       {254, -1, 1, 0, 0, true},
      {0, -1, 1, 0, 0, false},      {255, -1, 1, 0, 0, false},
      {100, -1, 0.5, 0, 0, false},  {128, -1, 0.5, 0, 0, true},
      {200, -1, 1, 0.7, 0, false},  {178, -1, 1, 0.7, 0, true},
      {100, 150, 1, 0, 0.1, false}, {100, 120, 1, 0, 0.1, true},
      {100, -1, 1, 0, 0.1, true},  // the first of a row has no neighbour
  };
  for (const row& r : rows)
    EXPECT_EQ(rutt_etra_izer_fx::keeps_sample(r.height, r.previous, r.min_depth, r.max_depth, r.distance), r.kept)
        << r.height << " " << r.previous << " " << r.min_depth << " " << r.max_depth << " " << r.distance;
}

TEST_F(rutt_etra_izer_fx_test, nothing_is_drawn_without_a_point_of_view_and_the_relief_takes_input_1s_colour) {
  rutt_etra_izer_fx fx;
  fx.init();
  give(fx, image(re_side, re_side, {0.5f, 0.5f, 0.5f, 1}), 0);
  give(fx, image(re_side, re_side, {1, 0, 0, 1}), 1);
  fx.set_parameter_value(4, 0, true);  // points
  EXPECT_EQ(fx.get_parameter(14).value, -1);
  const std::vector<rgba_f> none = unit_frame(fx);
  EXPECT_TRUE(test::near_colour(none[8 * re_side + 8], {51, 51, 51, 255}, 1));
  fx.set_parameter_value(14, 0, true);
  const std::vector<rgba_f> points = unit_frame(fx);
  ASSERT_EQ(fx.get_heights().width(), re_side);
  EXPECT_NEAR(fx.get_heights().get_value(8, 8), 128, 1);
  EXPECT_TRUE(test::near_colour(points[8 * re_side + 8], {255, 0, 0, 255}, 1));
  // Every sample below the lower limit: cleared, nothing drawn.
  fx.set_parameter_value(6, 0.6, true);
  EXPECT_TRUE(test::near_colour(unit_frame(fx)[8 * re_side + 8], {0, 0, 0, 0}, 1));
  fx.release_gl_resources();
}

TEST_F(rutt_etra_izer_fx_test, all_twelve_values_survive_a_save_and_load) {
  rutt_etra_izer_fx fx;
  const std::pair<int, double> values[] = {{3, 1},   {4, 2},  {14, 7},    {15, 1},   {5, 4},    {9, -2.5},
                                           {8, 3.5}, {10, 3}, {11, 2},    {6, 0.25}, {7, 0.75}, {12, 0.125}};
  for (const auto& [id, v] : values) fx.set_parameter_value(id, v, true);
  std::ostringstream out;
  fx.write(out);
  rutt_etra_izer_fx back;
  std::istringstream in(out.str());
  back.read(in);
  for (const auto& [id, v] : values) EXPECT_EQ(back.get_parameter(id).value, v) << id;
  EXPECT_EQ(back.get_parameter_ids().size(), 12u);
}

}  // namespace
}  // namespace oxel::media::fx
