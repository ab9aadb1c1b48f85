#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/media/fx/blob_tracking_fx.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/shape_ripple_fx.h"
#include "tests/oxel/media/fx/filter_test_support.h"
#include "tests/support/log_capture.h"

// The shape ripple effect: ripples spawned from blobs, how they travel, fade
// and thin, and how many live at once.
namespace oxel::media::fx {
namespace {

using test::image;
using test::rgba_f;
using sr_ripple = shape_ripple_fx::ripple;

constexpr int sr_side = 16;
constexpr double sr_half_pi = 1.5707963267948966;

// A blob whose inflection points are (x, y, angle) triples.
vision::blob blob_through(std::vector<vision::inflection_point> points) {
  vision::blob b;
  b.inflection_points = std::move(points);
  return b;
}

// A horizontal outline across the centre of pixel row `row` of a 16 x 16
// picture, its points heading up (so that it travels down).
vision::blob row_blob(int row) {
  const double y = (row + 0.5) / sr_side;
  return blob_through({{0.1, y, sr_half_pi}, {0.9, y, sr_half_pi}});
}

// The pixel rows of column 8 that a line covers: red above half, and the
// coverage a smoothed line writes into alpha too (the fringe row beside a
// smoothed line takes the colour with a coverage of 0).
std::vector<int> sr_lit_rows(const std::vector<rgba_f>& picture) {
  std::vector<int> rows;
  for (int y = 0; y < sr_side; ++y) {
    const rgba_f& p = picture[static_cast<std::size_t>(y * sr_side + 8)];
    if (p[0] > 127.0f && p[3] > 127.0f) rows.push_back(y);
  }
  return rows;
}

class shape_ripple_fx_test : public test::filter_test {
 protected:
  void SetUp() override {
    filter_test::SetUp();
    shape_ripple_fx::restart_shared_times();
  }
  // One frame on a black background (the effect fills its rectangle in the
  // current colour).
  std::vector<rgba_f> black_frame(light_fx& fx) {
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    return frame(fx, sr_side, sr_side);
  }
  // One ripple drawn alone into a black target.
  static std::vector<rgba_f> drawn(const sr_ripple& r, double size, bool fade_size, bool fade_in, bool fade_out) {
    shader_target target(sr_side, sr_side, false);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    r.draw(size, fade_size, fade_in, fade_out);
    return target.read();
  }
};

TEST_F(shape_ripple_fx_test, ripples_spawn_only_from_a_processed_blob_tracker_and_stay_within_the_count) {
  shape_ripple_fx fx;
  fx.init();
  EXPECT_EQ(fx.get_kind(), 5);
  EXPECT_EQ(fx.get_input_data().size(), 1u);
  EXPECT_EQ(fx.get_parameter(1).value, 5);
  EXPECT_EQ(fx.get_parameter(3).value, 0.25);
  // No "blob_tracking" effect has run: frames go by and nothing spawns.
  for (int i = 0; i < 3; ++i) {
    black_frame(fx);
    clock.advance_ms(300);
  }
  EXPECT_TRUE(fx.get_ripples().empty());

  // A processed tracker that saw one square: one ripple per period until the count.
  blob_tracking_fx tracker;
  tracker.init();
  image square(40, 40);
  for (int y = 16; y < 24; ++y)
    for (int x = 16; x < 24; ++x) square.at(x, y) = {1, 1, 1, 1};
  give(tracker, square, 0);
  frame(tracker, 40, 40);
  ASSERT_EQ(tracker.get_blobs().size(), 1u);
  fx.set_parameter_value(1, 2, true);
  fx.set_parameter_value(2, 1, true);
  black_frame(fx);
  EXPECT_EQ(fx.get_ripples().size(), 1u);
  EXPECT_EQ(fx.get_ripples()[0].points.size(), tracker.get_blobs()[0].inflection_points.size());
  EXPECT_EQ(fx.get_ripples()[0].lifetime, 1000.0f);
  // Within the period: no spawn.
  clock.advance_ms(200);
  black_frame(fx);
  EXPECT_EQ(fx.get_ripples().size(), 1u);
  clock.advance_ms(100);
  black_frame(fx);
  EXPECT_EQ(fx.get_ripples().size(), 2u);
  clock.advance_ms(300);
  black_frame(fx);
  EXPECT_EQ(fx.get_ripples().size(), 2u);
  // The first has lived its second: at 0 it is still there, then removed
  // before the next spawn round adds a new one.
  clock.advance_ms(400);
  black_frame(fx);
  ASSERT_EQ(fx.get_ripples().size(), 2u);
  EXPECT_EQ(fx.get_ripples()[0].life, 0.0f);
  clock.advance_ms(10);
  black_frame(fx);
  ASSERT_EQ(fx.get_ripples().size(), 2u);
  EXPECT_GT(fx.get_ripples()[0].life, 0.0f);
  EXPECT_EQ(fx.get_ripples()[1].lifetime - fx.get_ripples()[1].life, 0.0f);
  tracker.release_gl_resources();
  fx.release_gl_resources();
}

TEST_F(shape_ripple_fx_test, a_ripple_travels_against_its_directions_and_a_one_point_ripple_counts_but_is_not_drawn) {
  shape_ripple_fx fx;
  fx.init();
  fx.external_blobs = true;
  fx.blobs = {row_blob(8)};
  fx.set_parameter_value(4, 0.5, true);  // 0.0005 per ms
  fx.set_parameter_value(5, 1, true);
  black_frame(fx);
  clock.advance_ms(300);
  black_frame(fx);  // spawned, not drawn yet
  ASSERT_EQ(fx.get_ripples().size(), 1u);
  clock.advance_ms(125);  // 1 pixel down
  EXPECT_EQ(sr_lit_rows(black_frame(fx)), std::vector<int>{7});
  clock.advance_ms(250);  // 2 more
  EXPECT_EQ(sr_lit_rows(black_frame(fx)), std::vector<int>{5});
  // A host that leaves white current (as an FX Stack does) still gets the
  // outlines on opaque black over the whole output, not a white fill that
  // hides them: the same ripple on row 5 and the one that the last frame
  // spawned on its blob's row 8.
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  const std::vector<rgba_f> after_white = unit_frame(fx, sr_side, sr_side);
  EXPECT_EQ(sr_lit_rows(after_white), (std::vector<int>{5, 8}));
  for (const int y : {1, 12})
    for (const int x : {1, 8, 14}) {
      const rgba_f& p = after_white[static_cast<std::size_t>(y * sr_side + x)];
      EXPECT_EQ(p[0], 0.0f) << x << ", " << y;
      EXPECT_EQ(p[3], 255.0f) << x << ", " << y;
    }
  fx.release_gl_resources();

  // Blobs with one point and with two, room for one ripple: the one-point
  // ripple takes the place and nothing is drawn.
  shape_ripple_fx lone;
  lone.init();
  lone.external_blobs = true;
  lone.blobs = {blob_through({{0.5, 0.5, 0.0}}), row_blob(8)};
  lone.set_parameter_value(1, 1, true);
  black_frame(lone);
  clock.advance_ms(300);
  black_frame(lone);
  ASSERT_EQ(lone.get_ripples().size(), 1u);
  EXPECT_EQ(lone.get_ripples()[0].points.size(), 1u);
  clock.advance_ms(10);
  for (const rgba_f& p : black_frame(lone)) EXPECT_EQ(p[0], 0.0f);
  EXPECT_EQ(lone.get_ripples().size(), 1u);
  lone.release_gl_resources();
}

TEST_F(shape_ripple_fx_test, advance_moves_each_point_by_speed_and_time_slowed_by_the_life_left) {
  struct row {
    float life;
    bool deceleration;
    double moved;  // along -direction, for 100 ms at 0.001 per ms
    float life_after;
  };
  const row rows[] = {{1000, false, 0.1, 900}, {500, false, 0.1, 400}, {500, true, 0.05, 400}, {50, true, 0.005, 0}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.life);
    // A direction of 4 units and a zero-length one.
    sr_ripple rp(blob_through({{0.5, 0.5, 0.0}, {0.2, 0.3, 0.0}}), 1000);
    rp.directions = {{0.0, 4.0}, {0.0, 0.0}};
    rp.life = r.life;
    rp.advance(100, 0.001, r.deceleration);
    EXPECT_NEAR(rp.points[0][0], 0.5, 1e-12);
    EXPECT_NEAR(rp.points[0][1], 0.5 - r.moved, 1e-9);
    EXPECT_NEAR(rp.points[1][0], 0.2, 1e-12);  // a zero direction stays put
    EXPECT_NEAR(rp.points[1][1], 0.3, 1e-12);
    EXPECT_NEAR(rp.directions[0][1], 1.0, 1e-12);
    EXPECT_EQ(rp.life, r.life_after);
  }
}

TEST_F(shape_ripple_fx_test, fades_set_the_grey_and_the_width_is_truncated_and_thinned_with_the_life) {
  struct row {
    float life;  // of 1000 ms
    bool fade_in, fade_out, fade_size;
    double size;
    double grey;  // 0-1
    std::vector<int> rows;
  };
  const row rows[] = {
      {950, true, true, false, 1, 0.5, {8}},     // fading in over the first tenth
      {1000, true, true, false, 1, 0.0, {}},     // at birth: black
      {500, true, true, false, 1, 0.5, {8}},     // then the life left
      {500, true, false, false, 1, 1.0, {8}},    // fade in alone: full after the first tenth
      {950, false, true, false, 1, 0.95, {8}},   // fade out alone
      {200, false, false, false, 3, 1.0, {7, 8, 9}},
      {500, false, false, false, 1.5, 1.0, {8}},  // 1.5 pixels are drawn as 1
      {500, false, false, true, 6, 1.0, {7, 8, 9}},  // half the life, half the width
      {100, false, false, true, 5, 1.0, {8}},   // at least 1 pixel
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.life << " " << r.fade_in << r.fade_out << r.fade_size << " " << r.size);
    sr_ripple rp(row_blob(8), 1000);
    rp.life = r.life;
    EXPECT_NEAR(rp.brightness(r.fade_in, r.fade_out), r.grey, 1e-6);
    const std::vector<rgba_f> out = drawn(rp, r.size, r.fade_size, r.fade_in, r.fade_out);
    if (r.grey < 0.6) {
      // Grey lines: the centre pixel's level.
      EXPECT_NEAR(out[8 * sr_side + 8][0], std::round(r.grey * 255), 2.0);
    } else {
      EXPECT_EQ(sr_lit_rows(out), r.rows);
    }
  }
}

TEST_F(shape_ripple_fx_test, smoothing_keeps_a_lone_direction_and_blends_neighbours_round_the_outline) {
  // A lone point keeps its direction (and moves along it).
  sr_ripple lone(blob_through({{0.5, 0.5, 0.3}}), 1000);
  lone.advance(100, 0.001, false);
  ASSERT_EQ(lone.directions.size(), 1u);
  EXPECT_DOUBLE_EQ(lone.directions[0][0], std::cos(0.3));
  EXPECT_DOUBLE_EQ(lone.directions[0][1], std::sin(0.3));
  EXPECT_NEAR(lone.points[0][0], 0.5 - 0.1 * std::cos(0.3), 1e-12);

  // Three points heading right, up and left: each takes its neighbours i - 2
  // to i + 1 round the outline, weighed by 1.5 ^ -distance. Point 0:
  // (1, 0) + (0, 1) / 1.5 + (-1, 0) / 1.5 + (0, 1) / 2.25 = (1/3, 10/9).
  sr_ripple three(blob_through({{0.2, 0.5, 0.0}, {0.5, 0.8, sr_half_pi}, {0.8, 0.5, 2 * sr_half_pi}}), 1000);
  three.advance(0, 0.001, false);
  const double length = std::hypot(1.0 / 3, 10.0 / 9);
  EXPECT_NEAR(three.directions[0][0], 1.0 / 3 / length, 1e-12);
  EXPECT_NEAR(three.directions[0][1], 10.0 / 9 / length, 1e-12);
  for (const auto& d : three.directions) EXPECT_NEAR(std::hypot(d[0], d[1]), 1.0, 1e-12);
  // Point 1: (0, 1) + (-1, 0) / 1.5 + (1, 0) / 1.5 + (-1, 0) / 2.25 heads up and to the left.
  EXPECT_LT(three.directions[1][0], 0.0);
  EXPECT_GT(three.directions[1][1], 0.9);
}

TEST_F(shape_ripple_fx_test, a_count_of_zero_or_a_period_longer_than_the_run_spawns_nothing) {
  struct row {
    double count, period;
  };
  for (const row& r : {row{0, 0.25}, row{5, 100}}) {
    SCOPED_TRACE(::testing::Message() << r.count << " " << r.period);
    shape_ripple_fx::restart_shared_times();
    shape_ripple_fx fx;
    fx.init();
    fx.external_blobs = true;
    fx.blobs = {row_blob(8), row_blob(4)};
    fx.set_parameter_value(1, r.count, true);
    fx.set_parameter_value(3, r.period, true);
    for (int i = 0; i < 5; ++i) {
      black_frame(fx);
      clock.advance_ms(400);
    }
    EXPECT_TRUE(fx.get_ripples().empty());
    fx.release_gl_resources();
  }
}

TEST_F(shape_ripple_fx_test, the_spawn_clock_is_shared_by_every_shape_ripple) {
  shape_ripple_fx a, b;
  for (shape_ripple_fx* fx : {&a, &b}) {
    fx->init();
    fx->external_blobs = true;
    fx->blobs = {row_blob(8)};
  }
  black_frame(a);
  clock.advance_ms(300);
  black_frame(a);
  EXPECT_EQ(a.get_ripples().size(), 1u);
  black_frame(b);
  EXPECT_TRUE(b.get_ripples().empty()) << "a's spawn started the period for b too";
  clock.advance_ms(300);
  black_frame(b);
  EXPECT_EQ(b.get_ripples().size(), 1u);
  black_frame(a);
  EXPECT_EQ(a.get_ripples().size(), 1u);
  a.release_gl_resources();
  b.release_gl_resources();
}

TEST_F(shape_ripple_fx_test, a_ripple_count_beyond_its_range_is_held_with_one_log_line) {
  singleton<light_fx_factory>::destroy_instance();
  singleton<light_fx_factory>::get_instance()->register_all("", {}, "");
  const std::shared_ptr<light_fx> made = singleton<light_fx_factory>::get_instance()->create_fx("shape_ripple");
  auto* fx = dynamic_cast<shape_ripple_fx*>(made.get());
  ASSERT_NE(fx, nullptr);
  std::istringstream saved("<shape_ripple_fx>\nripple count 1000\nripple period 0\n</shape_ripple_fx>\n");
  fx->read(saved);
  EXPECT_EQ(fx->get_parameter(1).value, 1000);
  fx->external_blobs = true;
  fx->blobs.assign(30, row_blob(8));
  const oxel::test::log_capture log;
  black_frame(*fx);
  clock.advance_ms(1);
  black_frame(*fx);
  clock.advance_ms(1);
  black_frame(*fx);
  EXPECT_EQ(fx->get_ripples().size(), 20u);
  const std::vector<log_manager::message> lines = log.messages();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, WARNING);
  EXPECT_EQ(lines[0].text, "shape_ripple_fx : a ripple count of 1000 is held to 20");
  fx->release_gl_resources();
  singleton<light_fx_factory>::destroy_instance();
}

}  // namespace
}  // namespace oxel::media::fx
