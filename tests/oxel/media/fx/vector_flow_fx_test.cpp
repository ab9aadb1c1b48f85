/*
 * Steps vector_flow_fx through frames at chosen clock times and compares its particle list, noise
 * parameters and pixels between them. Movement comes from the difference between two clock values,
 * so a test draws one frame to set the effect up and needs a later one to see anything move.
 * Particles are random unless a test replaces them with set_particles, so the checks use ranges, a
 * comparison with the previous frame, or hand-made particles whose path can be worked out.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/media/fx/vector_flow_fx.h"
#include "tests/oxel/media/fx/filter_test_support.h"
#include "tests/support/log_capture.h"

// The vector flow effect: its particles over frames and releases, the
// effect's clock, its noise field and its streaks.
namespace oxel::media::fx {
namespace {

using test::rgba_f;
using vf_particle = vector_flow_fx::flow_particle;

constexpr int vf_side = 32;
// Time units that pass in 100 ms, which makes one unit about 16.66 ms. At speed 0.005 a particle
// covers 0.03 of the frame in that time, close to one pixel of 32.
constexpr float vf_units_per_100_ms = 6.0024012f;

class vector_flow_fx_test : public test::filter_test {
 protected:
  void SetUp() override {
    filter_test::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it is tested here
    // before shaders are loaded.
    if (HasFatalFailure()) return;
    vector_flow_fx::load_shaders();
  }
  // Sets the effect's clock, then draws one frame. The time that passes for the particles is the
  // step from the clock of the frame before, not ms itself.
  std::vector<rgba_f> at_ms(vector_flow_fx& fx, double ms) {
    fx.time.from_milliseconds(ms);
    return frame(fx, vf_side, vf_side);
  }
};

// The comparison is exact. An empty list counts as unmoved, and so does a particle that has just
// wrapped, so callers check the size as well.
bool vf_unmoved(const std::vector<vf_particle>& list) {
  for (const vf_particle& p : list)
    if (p.x != p.previous_x || p.y != p.previous_y) return false;
  return true;
}

TEST_F(vector_flow_fx_test, particles_refill_after_a_release_and_the_first_frame_after_set_up_moves_nothing) {
  vector_flow_fx fx;
  fx.init();
  EXPECT_EQ(fx.get_noise().get_parameter(2).value, 75);
  EXPECT_EQ(fx.get_noise().get_parameter(5).value, 1.33);
  EXPECT_EQ(fx.get_noise().get_parameter(6).value, 64);
  const double slice = fx.get_noise().get_parameter(4).value;
  fx.set_parameter_value(2, 50, true);
  at_ms(fx, 1000);
  ASSERT_EQ(fx.get_particles().size(), 50u);
  EXPECT_TRUE(vf_unmoved(fx.get_particles()));
  // The slice moves with each frame, even the one that sets up: 0.001 is a hundredth of a flow
  // rate of 0.1.
  EXPECT_NEAR(fx.get_noise().get_parameter(4).value, slice + 0.001, 1e-12);
  EXPECT_EQ(fx.get_directions().width(), 4);
  EXPECT_EQ(fx.get_directions().height(), 4);
  // The stretched noise differs over the field.
  std::set<int> levels;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) levels.insert(fx.get_directions().get_value(x, y));
  EXPECT_GT(levels.size(), 3u);
  for (const vf_particle& p : fx.get_particles()) {
    EXPECT_GE(p.speed, 0.004f);
    EXPECT_LE(p.speed, 0.006f);
    EXPECT_LE(std::abs(p.hue_offset), 20.0f / 360.0f);
    EXPECT_GE(p.life, 10.0f);
    EXPECT_LE(p.life, 5000.0f);
    // The noise field has given the velocity its direction, at the speed.
    EXPECT_NEAR(std::hypot(p.velocity_x, p.velocity_y), p.speed, 1e-6f);
  }
  // 100 ms later: each moves by its velocity over 6.0024 time units, unless it wrapped.
  const std::vector<vf_particle> before = fx.get_particles();
  at_ms(fx, 1100);
  ASSERT_EQ(fx.get_particles().size(), before.size());
  // Particles are matched by index. That holds because the shortest life is 10 units and only
  // 6.0024 pass, so none can run out and be replaced in this step.
  for (std::size_t i = 0; i < before.size(); ++i) {
    const vf_particle& p = fx.get_particles()[i];
    EXPECT_NEAR(p.life, before[i].life - vf_units_per_100_ms, 1e-3f);
    if (p.x == p.previous_x && p.y == p.previous_y) continue;  // wrapped
    // The velocity is the one from before the frame: a particle moves first along its old
    // direction.
    EXPECT_NEAR(p.x - before[i].x, before[i].velocity_x * vf_units_per_100_ms, 1e-5f);
    EXPECT_NEAR(p.y - before[i].y, before[i].velocity_y * vf_units_per_100_ms, 1e-5f);
  }
  // Without this the loop could pass by skipping every particle as wrapped.
  EXPECT_FALSE(vf_unmoved(fx.get_particles()));

  // Releasing empties the list and the noise but keeps the parameters, so the next frame sets up
  // again with 50 particles and no second init().
  fx.release_gl_resources();
  EXPECT_TRUE(fx.get_particles().empty());
  EXPECT_FALSE(fx.get_noise().is_initialised());
  // The clock has moved on meanwhile: set-up takes it, so nothing moves yet.
  at_ms(fx, 5000);
  EXPECT_EQ(fx.get_particles().size(), 50u);
  EXPECT_TRUE(vf_unmoved(fx.get_particles()));
  fx.release_gl_resources();
}

TEST_F(vector_flow_fx_test, a_clock_left_alone_moves_and_ages_nothing_and_no_attraction_keeps_them_still) {
  vector_flow_fx still;
  still.init();
  still.set_parameter_value(2, 20, true);
  // The clock is never set here, so no time passes between frames and positions and lives must
  // match exactly.
  frame(still, vf_side, vf_side);
  const std::vector<vf_particle> first = still.get_particles();
  for (int i = 0; i < 3; ++i) frame(still, vf_side, vf_side);
  ASSERT_EQ(still.get_particles().size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(still.get_particles()[i].x, first[i].x);
    EXPECT_EQ(still.get_particles()[i].life, first[i].life);
  }
  still.release_gl_resources();

  vector_flow_fx calm;
  calm.init();
  calm.set_parameter_value(2, 20, true);
  // With attraction 0 the noise gives no velocity, so particles stay put although this clock does
  // advance.
  calm.set_parameter_value(8, 0, true);
  // Steps of 1 ms age the particles by less than the shortest lifetime (10
  // units), so every one of them is still there to be checked.
  for (int i = 0; i < 3; ++i) at_ms(calm, 1.0 * i);
  ASSERT_EQ(calm.get_particles().size(), 20u);
  EXPECT_TRUE(vf_unmoved(calm.get_particles()));
  for (const vf_particle& p : calm.get_particles()) {
    EXPECT_EQ(p.velocity_x, 0.0f);
    EXPECT_EQ(p.velocity_y, 0.0f);
  }
  calm.release_gl_resources();
}

TEST_F(vector_flow_fx_test, streaks_take_the_hue_and_power_and_the_count_shrinks_from_the_end) {
  vector_flow_fx fx;
  fx.init();
  fx.set_parameter_value(2, 300, true);
  fx.set_parameter_value(1, 1, true);      // full value
  fx.set_parameter_value(3, 240, true);    // blue
  fx.set_parameter_value(4, 0, true);
  fx.set_parameter_value(5, 1, true);
  fx.set_parameter_value(9, 0.5, true);
  // The first frame only sets up; the next two move the particles and lay down streaks.
  at_ms(fx, 0);
  at_ms(fx, 100);
  const std::vector<rgba_f> out = at_ms(fx, 200);
  int blue = 0;
  for (const rgba_f& p : out) {
    // Pure blue has no red or green, so up to 1 of 255 is left for rounding.
    EXPECT_LE(p[0], 1.0f);
    EXPECT_LE(p[1], 1.0f);
    if (p[2] > 200.0f) ++blue;
  }
  EXPECT_GT(blue, 20);
  // Fewer asked for: the first ones stay.
  const std::vector<vf_particle> before = fx.get_particles();
  fx.set_parameter_value(2, 10, true);
  // The clock stays at 200, so no particle ages or is replaced between the two lists, and equal
  // speeds show that the first ten were kept.
  at_ms(fx, 200);
  ASSERT_EQ(fx.get_particles().size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(fx.get_particles()[i].speed, before[i].speed);
  fx.release_gl_resources();
}

TEST_F(vector_flow_fx_test, a_particle_count_from_a_show_is_held_to_its_range_with_one_log_line) {
  vector_flow_fx fx;
  fx.init();
  std::istringstream saved("<vector_flow_fx>\nNum_Particles 2000000000\n</vector_flow_fx>\n");
  fx.read(saved);
  // Reading keeps the number as saved; the limit is applied when a frame is drawn.
  EXPECT_EQ(fx.get_parameter(2).value, 2000000000);
  const oxel::test::log_capture log;
  frame(fx, vf_side, vf_side);
  // The second frame is there to show that the warning isn't repeated while the value stays the
  // same.
  frame(fx, vf_side, vf_side);
  EXPECT_EQ(fx.get_particles().size(), 1000u);
  const std::vector<log_manager::message> lines = log.messages();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, WARNING);
  EXPECT_EQ(lines[0].text, "vector_flow_fx : 2e+09 particles are held to 1000");
  fx.release_gl_resources();
}

// A particle moving right along y at speed 0.005 (0.03 per 100 ms).
vf_particle vf_mover(float x, float y) {
  vf_particle p;
  p.x = p.previous_x = x;
  p.y = p.previous_y = y;
  p.velocity_x = p.speed = 0.005f;
  p.life = 1000.0f;
  return p;
}

// The columns of red pixels within rows y0..y1 of a vf_side square picture.
std::set<int> vf_lit_columns(const std::vector<rgba_f>& picture, int y0, int y1) {
  std::set<int> columns;
  for (int y = y0; y <= y1; ++y)
    for (int x = 0; x < vf_side; ++x)
      if (picture[static_cast<std::size_t>(y * vf_side + x)][0] > 0.0f) columns.insert(x);
  return columns;
}

TEST_F(vector_flow_fx_test, a_particle_wraps_round_without_a_line_and_feedback_keeps_or_drops_old_lines) {
  struct row {
    double feedback;
    bool old_line_kept;
  };
  for (const row r : {row{0, false}, row{1, true}}) {
    SCOPED_TRACE(r.feedback);
    vector_flow_fx fx;
    fx.init();
    for (const auto& [id, value] : std::vector<std::pair<int, double>>{
             {2, 2}, {8, 0}, {1, 1}, {3, 0}, {4, 0}, {9, 0}})
      fx.set_parameter_value(id, value, true);
    // Sets up at clock 0 before the particles are replaced, so the frame at 100 moves the
    // hand-made ones by exactly 100 ms.
    at_ms(fx, 0);
    // One about to leave through the right edge (row 24), one in the open (row 8).
    fx.set_particles({vf_mover(0.99f, 0.76f), vf_mover(0.3f, 0.26f)});
    const std::vector<rgba_f> first = at_ms(fx, 100);
    const vf_particle& wrapped = fx.get_particles()[0];
    // 0.99 + 0.03 - 1 = 0.02, which is column 0. The previous position is moved along too;
    // otherwise a line would run from 0.99 back across the whole frame.
    EXPECT_NEAR(wrapped.x, 0.99f + 0.005f * vf_units_per_100_ms - 1.0f, 1e-5f);
    EXPECT_EQ(wrapped.previous_x, wrapped.x);
    EXPECT_EQ(wrapped.previous_y, wrapped.y);
    for (const int x : vf_lit_columns(first, 22, 26)) EXPECT_LT(x, 2) << "no line across the frame";
    const std::set<int> line = vf_lit_columns(first, 6, 10);
    ASSERT_FALSE(line.empty());
    // The line runs from 0.3 * 32 = 9.6 to 0.33 * 32 = 10.56; the bounds 9 to 11 leave room for
    // its width.
    EXPECT_GE(*line.begin(), 9);
    EXPECT_LE(*line.rbegin(), 11);
    const int column = *line.begin();
    const rgba_f lit = frame_pixel(first, vf_side, column, 8);

    // The next frame draws elsewhere (row 16); the old line stays only with feedback 1.
    fx.set_parameter_value(9, r.feedback, true);
    fx.set_particles({vf_mover(0.6f, 0.51f)});
    const std::vector<rgba_f> second = at_ms(fx, 200);
    EXPECT_FALSE(vf_lit_columns(second, 14, 18).empty());
    if (r.old_line_kept) {
      EXPECT_EQ(vf_lit_columns(second, 6, 10), line);
      // Feedback 1 must keep the old pixel exactly, without fading it.
      EXPECT_EQ(frame_pixel(second, vf_side, column, 8), lit);
    } else {
      EXPECT_TRUE(vf_lit_columns(second, 6, 10).empty());
    }
    // No particles asked for: the list empties.
    fx.set_parameter_value(2, 0, true);
    at_ms(fx, 300);
    EXPECT_TRUE(fx.get_particles().empty());
    fx.release_gl_resources();
  }
}

TEST_F(vector_flow_fx_test, the_noise_field_moves_by_a_hundredth_of_the_flow_rate_each_frame) {
  vector_flow_fx fx;
  fx.init();
  fx.set_parameter_value(2, 1, true);
  // The clock isn't set, so the field moves per frame and not per time: rate 0.5 adds 0.005.
  // Starting at 0 shows that set-up adds nothing by itself, and ending at 0 that the field stops
  // again.
  for (const double rate : {0.0, 1.0, 0.5, 0.0}) {
    fx.set_parameter_value(10, rate, true);
    const double slice = fx.get_noise().get_parameter(4).value;
    frame(fx, vf_side, vf_side);
    EXPECT_NEAR(fx.get_noise().get_parameter(4).value, slice + rate * 0.01, 1e-12) << rate;
  }
  fx.release_gl_resources();
}

TEST_F(vector_flow_fx_test, normalising_keeps_the_direction_and_leaves_zero_at_zero) {
  // Each row holds the input x and y, then the expected x and y. (3, 4) has length 5 and gives
  // (0.6, 0.8); (0, 0) has no length to divide by and must come back unchanged.
  const std::array<std::array<float, 4>, 3> rows = {{{0, 0, 0, 0}, {3, 4, 0.6f, 0.8f}, {-2, 0, -1, 0}}};
  for (const auto& r : rows) {
    float x = r[0], y = r[1];
    vector_flow_fx::normalise(x, y);
    EXPECT_FLOAT_EQ(x, r[2]);
    EXPECT_FLOAT_EQ(y, r[3]);
  }
}

}  // namespace
}  // namespace oxel::media::fx
