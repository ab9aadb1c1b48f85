/*
 * Steps the effect through chosen clock times and inspects both its list of balls and its pixels.
 * Balls are born, moved and dropped while a frame is drawn, so a changed parameter shows in the
 * list only after the next frame. New balls differ from one another, so most checks use ranges or
 * compare with an earlier copy of the list. The glow test instead overwrites a single ball and
 * computes the picture it should give.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/media/fx/metaballs_fx.h"
#include "tests/oxel/media/fx/filter_test_support.h"
#include "tests/support/log_capture.h"

// The metaballs effect: its balls over the effect's clock, their count and
// field, and the glow the program draws.
namespace oxel::media::fx {
namespace {

using test::image;
using test::rgba_f;
using mb_ball = metaballs_fx::ball;

// Place, size, colour and life alike (steering may turn the velocity).
bool mb_same(const mb_ball& a, const mb_ball& b) {
  return a.x == b.x && a.y == b.y && a.radius == b.radius && a.max_radius == b.max_radius && a.hue == b.hue &&
         a.lifetime == b.lifetime;
}

class metaballs_fx_test : public test::filter_test {
 protected:
  void SetUp() override {
    filter_test::SetUp();
    if (HasFatalFailure()) return;
    metaballs_fx::load_shaders();
  }
  // Sets the clock and draws one frame. The balls advance by the time since the previous frame, so
  // repeating the same ms redraws without moving them.
  std::vector<rgba_f> at_ms(metaballs_fx& fx, double ms, int w = 16, int h = 16) {
    fx.time.from_milliseconds(ms);
    return frame(fx, w, h);
  }
};

TEST_F(metaballs_fx_test, a_clock_standing_still_moves_grows_and_ends_nothing) {
  metaballs_fx fx;
  fx.init();
  at_ms(fx, 500);
  ASSERT_EQ(fx.get_balls().size(), 20u);
  const std::vector<mb_ball> first = fx.get_balls();
  for (const mb_ball& b : first) {
    EXPECT_EQ(b.radius, 0.0f);
    EXPECT_GE(b.max_radius, 0.05f);
    EXPECT_LT(b.max_radius, 0.2f);
    // Each axis 0.001 to 0.002 at birth; steering keeps the speed.
    EXPECT_GE(std::hypot(b.vx, b.vy), 0.0014f);
    // The upper bound is hypot(0.002, 0.002) = 0.002828, rounded up.
    EXPECT_LE(std::hypot(b.vx, b.vy), 0.00283f);
    EXPECT_GE(b.lifetime, 10.0f);
  }
  for (int i = 0; i < 3; ++i) at_ms(fx, 500);
  ASSERT_EQ(fx.get_balls().size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_TRUE(mb_same(fx.get_balls()[i], first[i])) << i;
  // 100 ms on: six frames' worth of moving, ageing and growing.
  at_ms(fx, 600);
  // 100 ms at 16.66 ms a frame. A radius starts at 0 and grows by 0.001 a frame, so it is about
  // 0.006 here, still below the smallest max_radius of 0.05.
  const float d = 6.0024012f;
  for (std::size_t i = 0; i < fx.get_balls().size() && i < first.size(); ++i) {
    const mb_ball& b = fx.get_balls()[i];
    // A ball that leaves is replaced at the end of the list, which shifts those behind it; from
    // there on the indices no longer pair the same balls.
    if (b.max_radius != first[i].max_radius) break;  // one left the field
    EXPECT_NEAR(b.lifetime, first[i].lifetime - d, 1e-3f);
    EXPECT_NEAR(b.radius, std::min(d * 0.001f, b.max_radius), 1e-6f);
  }
  fx.release_gl_resources();
  EXPECT_TRUE(fx.get_balls().empty());
}

TEST_F(metaballs_fx_test, no_attraction_keeps_velocities_and_a_lower_count_drops_the_last_balls) {
  metaballs_fx fx;
  fx.init();
  fx.set_parameter_value(2, 50, true);
  fx.set_parameter_value(8, 0, true);
  at_ms(fx, 0);
  ASSERT_EQ(fx.get_balls().size(), 50u);
  const std::vector<mb_ball> born = fx.get_balls();
  at_ms(fx, 100);
  at_ms(fx, 200);
  // Balls that stayed keep their velocity; those that left were replaced at the end.
  std::size_t kept = 0;
  // Balls are paired by max_radius and hue, which stay fixed for life, because replacements shift
  // the indices. The count of pairs guards against a loop that compares nothing.
  for (const mb_ball& b : fx.get_balls())
    for (const mb_ball& o : born)
      if (b.max_radius == o.max_radius && b.hue == o.hue) {
        EXPECT_EQ(b.vx, o.vx);
        EXPECT_EQ(b.vy, o.vy);
        ++kept;
      }
  EXPECT_GT(kept, 30u);
  const std::vector<mb_ball> before = fx.get_balls();
  fx.set_parameter_value(2, 10, true);
  // The clock stays at 200, so the lower count is the only change and the first ten balls must be
  // untouched.
  at_ms(fx, 200);
  ASSERT_EQ(fx.get_balls().size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) EXPECT_TRUE(mb_same(fx.get_balls()[i], before[i])) << i;
  fx.release_gl_resources();
}

TEST_F(metaballs_fx_test, a_landscape_output_spawns_over_its_width_and_the_glow_follows_the_short_side) {
  metaballs_fx fx;
  fx.init();
  fx.set_parameter_value(2, 100, true);
  at_ms(fx, 0, 32, 16);
  ASSERT_EQ(fx.get_balls().size(), 100u);
  // Positions are in units of the short side: 32 x 16 pixels span 0 to 2 across and 0 to 1 up. A
  // ball beyond 1 shows that the right half is used too.
  float widest = 0.0f;
  for (const mb_ball& b : fx.get_balls()) {
    EXPECT_GE(b.x, 0.0f);
    EXPECT_LT(b.x, 2.0f);
    EXPECT_GE(b.y, 0.0f);
    EXPECT_LT(b.y, 1.0f);
    widest = std::max(widest, b.x);
  }
  EXPECT_GT(widest, 1.0f);

  // One red ball of radius 0.2 at (1.5, 0.5) with a halo of three radii.
  fx.set_parameter_value(2, 1, true);
  fx.set_parameter_value(1, 3, true);
  at_ms(fx, 0, 32, 16);
  ASSERT_EQ(fx.get_balls().size(), 1u);
  // The frame above has already cut the list to one ball. Drawing again at clock 0 neither moves
  // nor ages it, so the values set here are the ones drawn.
  mb_ball& b = fx.edit_balls()[0];
  b.x = 1.5f;
  b.y = 0.5f;
  b.radius = b.max_radius = 0.2f;
  b.hue = 0.0f;
  const std::vector<rgba_f> out = at_ms(fx, 0, 32, 16);
  image want(32, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) {
      // Both axes are divided by 16, the short side, which keeps the glow round. It is full up to
      // 0.2 and falls with a square to 0 at 0.6: at a distance of 0.4 it is 0.5 * 0.5 = 0.25.
      const float dist = std::hypot((x + 0.5f) / 16 - 1.5f, (y + 0.5f) / 16 - 0.5f);
      float t = 0.0f;
      if (dist < 0.2f) t = 1.0f;
      else if (dist < 0.6f) t = (1 - (dist - 0.2f) / 0.4f) * (1 - (dist - 0.2f) / 0.4f);
      want.at(x, y) = {std::min(t, 1.0f), 0, 0, 1};
    }
  test::expect_pixels_near(out, want, 2.0f, 3);
  fx.release_gl_resources();
}

TEST_F(metaballs_fx_test, a_ball_count_from_a_show_is_held_to_its_range_with_one_log_line) {
  metaballs_fx fx;
  fx.init();
  std::istringstream saved("<metaballs_fx>\nNum_Metaballs 1000000\n</metaballs_fx>\n");
  fx.read(saved);
  // Capturing starts after the read, so the one expected line comes from the frames. The second
  // frame shows that the warning is not repeated.
  const oxel::test::log_capture log;
  at_ms(fx, 0);
  at_ms(fx, 0);
  EXPECT_EQ(fx.get_balls().size(), 100u);
  const std::vector<log_manager::message> lines = log.messages();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, WARNING);
  EXPECT_EQ(lines[0].text, "metaballs_fx : 1e+06 balls are held to 100");
  fx.release_gl_resources();
}

}  // namespace
}  // namespace oxel::media::fx
