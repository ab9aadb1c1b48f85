// The generators, on the tests' clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_base_module/graph_signal_generator_modules.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/timing/clock.h"
#include "tests/support/fake_clock.h"
#include "tests/support/graph_module_types.h"
#include "tests/support/log_capture.h"

namespace oxel::graph {
namespace {

// The wall clock of the test starts on a whole second.
class generators : public ::testing::Test {
 protected:
  // The function is installed once here while at() replaces the value of the clock member, so the
  // installed source has to follow the member for a new time to reach the modules.
  void SetUp() override { timing::set_time_source(clock.function()); }
  // The source is emptied before the fixture and its clock are destroyed; a function left
  // installed would refer to a dead clock.
  void TearDown() override { timing::set_time_source({}); }

  graph_module& make(int type) { return *graph_manager::create_graph_module(g, type, ""); }
  // The output at `ms` milliseconds into the current second.
  float at(graph_module& m, double ms, float dt = 0.0f) {
    // Microseconds: five whole seconds plus the offset, so at(m, 250) puts the clock at 5,250,000.
    // A negative offset reaches back before the fifth second.
    clock = test::fake_clock(5e6 + ms * 1000.0);
    m.process(dt);
    return get_slot_numbers(m.find_slot(0)).at(0);
  }
  static void set(graph_module& m, int id, float v) { m.get_auto_parameter_float(id)->value = v; }

  test::fake_clock clock;
  graph g{"g", 0};
};

TEST_F(generators, square_gives_the_maximum_through_the_first_half_period_and_a_negative_phase_wraps) {
  graph_module& square = make(18);
  set(square, 1, -2.0f);
  set(square, 2, 3.0f);
  // The default period is one second, and 500 ms still belongs to the maximum half; the next check
  // begins at 501.
  for (double ms : {0.0, 250.0, 500.0}) EXPECT_EQ(at(square, ms), 3.0f) << ms;
  for (double ms : {501.0, 750.0, 999.0}) EXPECT_EQ(at(square, ms), -2.0f) << ms;
  // The square's phase is a fraction of the period, so -0.25 has to land where 0.75 does, before
  // and after the half-period edge.
  graph_module& shifted = make(18);
  set(shifted, 3, -0.25f);
  graph_module& reference = make(18);
  set(reference, 3, 0.75f);
  for (double ms : {0.0, 100.0, 200.0, 300.0, 600.0, 800.0, 900.0})
    EXPECT_EQ(at(shifted, ms), at(reference, ms)) << ms;
}

TEST_F(generators, triangle_and_sine_follow_their_period_and_phase) {
  graph_module& triangle = make(19);
  // With the default range 0 to 1 the wave starts at its middle, peaks a quarter period in and
  // touches the minimum at three quarters.
  const std::vector<std::pair<double, float>> expected = {{0, 0.5f}, {250, 1.0f}, {500, 0.5f}, {750, 0.0f}};
  for (const auto& [ms, v] : expected) EXPECT_FLOAT_EQ(at(triangle, ms), v) << ms;
  // The sine's phase is in radians, not in fractions as for the square: a quarter turn makes it
  // the cosine.
  graph_module& sine = make(20);
  set(sine, 3, std::numbers::pi_v<float> / 2);
  graph_module& cosine = make(21);
  for (double ms : {0.0, 125.0, 400.0, 900.0}) EXPECT_NEAR(at(sine, ms), at(cosine, ms), 1e-6) << ms;
  graph_module& slow = make(20);
  set(slow, 0, 0.0f);  // raised to one millisecond
  // At a period of one millisecond 250 ms is a whole number of periods, so the sine stands at its
  // middle, 0.5, with no division by zero.
  EXPECT_FLOAT_EQ(at(slow, 250), 0.5f);
}

TEST_F(generators, random_draws_a_target_per_interval_and_ramps_towards_it) {
  // A fixed seed repeats the draws of std::rand; the strict comparison of half and quarter below
  // needs a first target above 0.
  std::srand(7);
  graph_module& random = make(22);
  set(random, 2, 2.0f);
  set(random, 1, 10.0f);
  const float first = at(random, 0, 0.5f);  // the first interval is over: a target drawn
  EXPECT_EQ(first, 0.0f) << "it starts from the previous target, 0";
  // A rate of 2 makes an interval of 0.5 s. The clock stays put and the dt values add up: 0.125 s
  // is a quarter of the ramp, 0.25 s half of it, and the last 0.25 s completes it. Hence the
  // target is twice the rise up to half.
  const float quarter = at(random, 0, 0.125f);
  const float half = at(random, 0, 0.125f);
  EXPECT_GT(half, quarter);
  EXPECT_NEAR(half - quarter, quarter - first, 1e-5) << "a straight ramp";
  const float target = at(random, 0, 0.25f);  // the second target is drawn: the ramp starts at the first
  EXPECT_NEAR(target, (half - first) * 2.0f, 1e-4);
  EXPECT_GE(target, 0.0f);
  EXPECT_LE(target, 10.0f);

  graph_module& held = make(22);
  set(held, 2, 0.0f);
  // At rate 0 no interval ends, even after 50 s of dt, and the output stays at the initial 0.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(at(held, 0, 10.0f), 0.0f);
}

TEST_F(generators, a_curve_plays_loop_ping_pong_or_once_and_can_follow_a_linked_time) {
  graph_module& m = make(23);
  auto& curve = static_cast<graph_curve_generator_module&>(m);
  EXPECT_FLOAT_EQ(at(m, 300), 0.5f) << "a new curve is flat at half height";
  EXPECT_TRUE(curve.is_curve_changed());
  curve.set_curve_points({{0.0, 0.0}, {1.0, 1.0}});  // the straight line: the value is the position
  auto* mode = m.get_auto_parameter_selection(5);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->value, graph_curve_generator_module::ping_pong);
  // The internal clock starts at construction (time 0 of the test).
  struct row {
    int mode;
    double ms;
    float expected;
  };
  // Over a curve one second long, 1.25 s wraps to 0.25 in mode 0, runs back to 0.75 in mode 1, and
  // in mode 2 a late time holds the end value 1.
  for (const row& r : {row{0, 250, 0.25f}, row{0, 1250, 0.25f}, row{1, 250, 0.25f}, row{1, 1250, 0.75f},
                       row{2, 250, 0.25f}, row{2, 3250, 1.0f}}) {
    mode->value = r.mode;
    EXPECT_NEAR(at(m, r.ms), r.expected, 1e-6) << r.mode << " at " << r.ms;
  }
  mode->value = 0;
  // Loop mode wraps 2.4 linked seconds to position 0.4, while the clock at 100 ms would have given
  // another value.
  m.find_slot(6)->value = std::make_shared<graph_numeric_data>(2.4f);
  EXPECT_NEAR(at(m, 100), 0.4f, 1e-6) << "the linked seconds, not the clock";
  EXPECT_NEAR(curve.get_position(), 0.4f, 1e-6);
}

TEST_F(generators, longer_periods_a_phase_in_radians_and_the_curve_s_resets) {
  graph_module& triangle = make(19);
  set(triangle, 0, 4.0f);
  // The clock of the test stands on a whole multiple of 4 s at 5 s - 1 s.
  for (const auto& [ms, v] : std::vector<std::pair<double, float>>{{-1000, 0.5f}, {0, 1.0f}, {1000, 0.5f}, {2000, 0.0f}})
    EXPECT_FLOAT_EQ(at(triangle, ms), v) << ms;
  // A phase of pi is half a period of one second, which equals reading the plain sine 500 ms
  // later.
  graph_module& ahead = make(20);
  set(ahead, 3, 3.14159f);
  graph_module& sine = make(20);
  for (double ms : {0.0, 100.0, 400.0}) EXPECT_NEAR(at(ahead, ms), at(sine, ms + 500.0), 1e-5) << ms;

  graph_module& m = make(23);
  auto& curve = static_cast<graph_curve_generator_module&>(m);
  curve.set_curve_points({{0.0, 0.0}, {1.0, 1.0}});
  m.get_auto_parameter_selection(5)->value = graph_curve_generator_module::loop;
  set(m, 1, 2.0f);
  set(m, 2, 4.0f);
  m.find_slot(6)->value = std::make_shared<graph_numeric_data>(0.25f);
  // The straight line gives 0.25 there, scaled into the range 2 to 4: 2 + 0.25 * 2 = 2.5.
  EXPECT_NEAR(at(m, 0), 2.5f, 1e-6) << "evaluated at position 0.25";
  set(m, 3, -0.5f);
  // The position is 0.25 - 0.5 = -0.25 and is not wrapped, although the mode is loop.
  EXPECT_EQ(at(m, 0), 2.0f) << "a negative phase beyond t: a negative position gives the minimum";
  EXPECT_LT(curve.get_position(), 0.0f);
  set(m, 3, 0.0f);
  curve.clear_curve_changed();
  // The flag is cleared first, so the check below sees the change made by the reset alone.
  m.on_editable_parameter_change(7);  // "Reset Curve"
  EXPECT_TRUE(curve.is_curve_changed()) << "the editor reloads the curves";
  for (float t : {0.0f, 0.3f, 0.99f}) {
    m.find_slot(6)->value = std::make_shared<graph_numeric_data>(t);
    // The reset curve is flat at half height again: 2 + 0.5 * (4 - 2) = 3 at each time.
    EXPECT_FLOAT_EQ(at(m, 0), 3.0f) << t;
  }
}

TEST_F(generators, the_curve_is_saved_with_the_module_and_read_back) {
  graph_module& m = make(23);
  auto& curve = static_cast<graph_curve_generator_module&>(m);
  curve.set_curve_points({{0.0, 0.2}, {0.5, 0.9}, {1.0, 0.1}});
  std::ostringstream text;
  m.write(text);
  // The 3 is the number of points; their x and y follow in pairs.
  EXPECT_NE(text.str().find("<curve>\n<ccc>\n<ctrl_pts>\n3 0 0.2 0.5 0.9 1 0.1 "), std::string::npos) << text.str();
  graph_module& copy = make(23);
  const test::log_capture log;
  // The extra token stands directly behind the saved element, so a reader that takes too much
  // swallows it.
  std::istringstream in(text.str() + "<after>");
  copy.read(in);
  EXPECT_EQ(static_cast<graph_curve_generator_module&>(copy).get_curves().curves, curve.get_curves().curves);
  std::string next;
  in >> next;
  EXPECT_EQ(next, "<after>") << "reading stops at the element's end";
  EXPECT_TRUE(log.messages().empty());
}

}  // namespace
}  // namespace oxel::graph
