#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <vector>

#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/rutt_etra_izer_fx.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "tests/oxel/media/fx/filter_test_support.h"

// The scan-line relief: which samples are drawn, the view it needs, and its
// saved values.
namespace oxel::media::fx {
namespace {

using test::image;
using test::rgba_f;

constexpr int re_side = 16;

class rutt_etra_izer_fx_test : public test::filter_test {
 public:
  void give_picture(light_fx& fx, const image& picture, int index) { give(fx, picture, index); }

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
  fx.set_parameter_value(4, 2, true);  // quads
  EXPECT_EQ(fx.get_parameter(14).value, -1);
  const std::vector<rgba_f> none = unit_frame(fx);
  EXPECT_TRUE(test::near_colour(none[8 * re_side + 8], {51, 51, 51, 255}, 1));
  // A point of view that is no camera (the root): the relief, centred on the
  // origin, fills the lower left quarter of the unit view.
  fx.set_parameter_value(14, 0, true);
  const std::vector<rgba_f> quads = unit_frame(fx);
  ASSERT_EQ(fx.get_heights().width(), re_side);
  EXPECT_NEAR(fx.get_heights().get_value(8, 8), 128, 1);
  EXPECT_TRUE(test::near_colour(quads[4 * re_side + 4], {255, 0, 0, 255}, 1));
  EXPECT_TRUE(test::near_colour(quads[12 * re_side + 12], {0, 0, 0, 0}, 1)) << "cleared";
  // Every sample below the lower limit: cleared, nothing drawn.
  fx.set_parameter_value(6, 0.6, true);
  EXPECT_TRUE(test::near_colour(unit_frame(fx)[4 * re_side + 4], {0, 0, 0, 0}, 1));
  fx.release_gl_resources();
}

// Heights of 16 x 16 whose rows all hold `row` (0 to 255), drawn in red.
void give_rows(rutt_etra_izer_fx_test& t, rutt_etra_izer_fx& fx, const std::array<int, re_side>& row);

// Sample (x, y) lies at pixel (x - 8, 8 - y) of the 16 x 16 unit view, so
// only x >= 8 and y <= 8 show. Every sampled row is at pixel row 8 (y 0) or
// 0 (y 8); with size 2 a line or point lights the pixel rows 7 and 8.
TEST_F(rutt_etra_izer_fx_test, each_mode_draws_points_scan_lines_or_quads_of_the_sampled_grid) {
  struct row {
    int mode;
    std::vector<std::pair<int, int>> lit, dark;
  };
  const row rows[] = {
      {0, {{4, 8}, {4, 7}}, {{1, 8}, {4, 4}, {1, 4}}},          // points at x 12 only
      {1, {{1, 8}, {3, 8}, {2, 7}}, {{4, 4}, {1, 4}, {6, 8}}},  // the scan line from x 0 to 12
      {2, {{1, 4}, {2, 2}, {3, 6}}, {{6, 4}, {6, 8}}},          // quads (0, 0) to (12, 8)
  };
  for (const row& r : rows) {
    rutt_etra_izer_fx fx;
    fx.init();
    std::array<int, re_side> heights{};
    heights.fill(128);
    give_rows(*this, fx, heights);
    for (const auto& [id, v] : std::vector<std::pair<int, double>>{
             {14, 0}, {4, r.mode}, {5, 2}, {10, 6}, {11, 8}})
      fx.set_parameter_value(id, v, true);
    const std::vector<rgba_f> seen = unit_frame(fx);
    for (const auto& [x, y] : r.lit)
      EXPECT_GT(seen[static_cast<std::size_t>(y * re_side + x)][0], 200) << "mode " << r.mode << " at " << x << "," << y;
    for (const auto& [x, y] : r.dark)
      EXPECT_LT(seen[static_cast<std::size_t>(y * re_side + x)][0], 10) << "mode " << r.mode << " at " << x << "," << y;
    fx.release_gl_resources();
  }
}

// Scan lines through every sample of rows 0 and 8 (pixel rows 7 and 8):
// pixel (4, 8) lies between samples 11 and 13, (1, 8) and (6, 8) outside them.
TEST_F(rutt_etra_izer_fx_test, white_samples_and_steps_beyond_the_sample_distance_break_the_scan_lines) {
  std::array<int, re_side> flat{};
  flat.fill(128);
  std::array<int, re_side> white = flat;
  white[11] = white[12] = white[13] = 255;
  std::array<int, re_side> steps{};
  steps.fill(140);
  for (int x = 0; x <= 10; ++x) steps[static_cast<std::size_t>(x)] = 100;
  steps[12] = 100;  // 11, 12 and 13 each step 40 from the sample before
  std::array<int, re_side> ends{};
  for (std::size_t x = 0; x < ends.size(); ++x) ends[x] = x % 2 == 0 ? 1 : 254;
  struct row {
    const char* what;
    std::array<int, re_side> heights;
    double distance;
    bool joined;
  };
  const row rows[] = {
      {"flat", flat, 0, true},
      {"white 11 to 13", white, 0, false},
      {"steps of 40 over 25.5", steps, 0.1, false},
      {"steps of 40 under 51", steps, 0.2, true},
      {"1 and 254 with the default limits", ends, 0, true},
  };
  for (const row& r : rows) {
    rutt_etra_izer_fx fx;
    fx.init();
    give_rows(*this, fx, r.heights);
    for (const auto& [id, v] : std::vector<std::pair<int, double>>{{14, 0}, {4, 1}, {5, 2}, {11, 8}, {12, r.distance}})
      fx.set_parameter_value(id, v, true);
    const std::vector<rgba_f> seen = unit_frame(fx);
    EXPECT_GT(seen[8 * re_side + 1][0], 200) << r.what;
    EXPECT_GT(seen[8 * re_side + 6][0], 200) << r.what;
    if (r.joined) EXPECT_GT(seen[8 * re_side + 4][0], 200) << r.what;
    else EXPECT_LT(seen[8 * re_side + 4][0], 10) << r.what;
    fx.release_gl_resources();
  }
}

// Whatever projection the host left, the relief without a camera is drawn in
// the unit view; through a scene camera at (0, 0, 2) looking at the origin
// the unit relief shows in the middle of the picture.
TEST_F(rutt_etra_izer_fx_test, the_relief_shows_through_a_scene_camera_and_without_one_whatever_the_host_projection) {
  rutt_etra_izer_fx fx;
  fx.init();
  std::array<int, re_side> heights{};
  heights.fill(128);
  give_rows(*this, fx, heights);
  fx.set_parameter_value(4, 2, true);
  fx.set_parameter_value(14, 0, true);
  const auto lit = [](const std::vector<rgba_f>& seen, int x, int y) {
    return seen[static_cast<std::size_t>(y * re_side + x)][0] > 200;
  };
  // A pixel projection, as a layer host may leave it.
  {
    shader_target target(re_side, re_side, false);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, re_side, 0, re_side, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    fx.process(re_side, re_side);
    const std::vector<rgba_f> seen = target.read();
    EXPECT_TRUE(lit(seen, 4, 4));
    EXPECT_TRUE(lit(seen, 1, 6));
    EXPECT_FALSE(lit(seen, 12, 12));
  }
  sg::scene_graph scene;
  auto* camera = dynamic_cast<sg::virtual_camera*>(scene.add_primitive("Virtual Camera", nullptr));
  ASSERT_NE(camera, nullptr);
  camera->set_translation({0, 0, 2}, true);
  camera->look_at({0, 0, 0});
  auto* factory = singleton<light_fx_factory>::get_instance();
  factory->scene = &scene;
  fx.refresh_parameter_choices();
  const fx_parameter& pov = fx.get_parameter(14);
  ASSERT_FALSE(pov.combo_items.empty());
  EXPECT_EQ(pov.combo_items.back().id, camera->get_id());
  EXPECT_GE(pov.max_value, camera->get_id());
  fx.set_parameter_value(14, camera->get_id(), true);
  const std::vector<rgba_f> seen = unit_frame(fx);
  factory->scene = nullptr;
  EXPECT_TRUE(lit(seen, 8, 8));
  EXPECT_TRUE(lit(seen, 7, 7));
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {15, 15}, {1, 8}, {8, 1}})
    EXPECT_FALSE(lit(seen, x, y)) << x << "," << y;
  fx.release_gl_resources();
}

void give_rows(rutt_etra_izer_fx_test& t, rutt_etra_izer_fx& fx, const std::array<int, re_side>& row) {
  image heights(re_side, re_side);
  for (int y = 0; y < re_side; ++y)
    for (int x = 0; x < re_side; ++x) {
      const float v = static_cast<float>(row[static_cast<std::size_t>(x)]) / 255.0f;
      heights.at(x, y) = {v, v, v, 1};
    }
  t.give_picture(fx, heights, 0);
  t.give_picture(fx, image(re_side, re_side, {1, 0, 0, 1}), 1);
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
