// Constants, arithmetic, comparisons and the other number modules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_base_module/graph_numeric_modules.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/timing/clock.h"
#include "tests/support/fake_clock.h"
#include "tests/support/graph_module_types.h"

namespace oxel::graph {
namespace {

// Wraps even a single number in an array, so tests that need a plain number set the slot value
// themselves. No values give an empty array, not null.
std::shared_ptr<graph_data> numbers(const std::vector<float>& values) {
  auto vector = std::make_shared<graph_array_data>();
  vector->data_type = graph_data_type::numeric;
  for (float v : values) vector->elements.push_back(std::make_shared<graph_numeric_data>(v));
  return vector;
}

// The module is created inside g, so the reference is good no longer than the graph.
graph_module& make(graph& g, int type) {
  graph_module* m = graph_manager::create_graph_module(g, type, "");
  EXPECT_NE(m, nullptr) << type;
  return *m;
}

// Sets the inputs by slot id, runs one step and answers the numbers of `out`.
std::vector<float> run(graph_module& m, const std::vector<std::pair<int, std::vector<float>>>& inputs, int out) {
  // Clearing first makes an input that the call does not name empty, instead of keeping the value
  // of the run before. Parameters keep their values between runs.
  m.clear_inputs();
  for (const auto& [id, values] : inputs) m.find_slot(id)->value = numbers(values);
  m.process(0.016f);
  return get_slot_numbers(m.find_slot(out));
}

// get_slot_numbers gives the same list for a plain number and for an array of one element, so
// telling them apart takes a look at the value's type.
bool is_vector(const graph_module& m, int slot) {
  const auto& v = m.find_slot(slot)->value;
  return v != nullptr && v->is_type(graph_data_type::array);
}

TEST(graph_numeric_modules, constants_send_their_parameter_and_vectors_share_their_components) {
  graph g("g", 0);
  graph_module& f = make(g, 5);
  f.get_auto_parameter_float(0)->value = 2.5f;
  EXPECT_EQ(run(f, {}, 0), (std::vector<float>{2.5f}));
  EXPECT_FALSE(is_vector(f, 0)) << "a plain number";
  graph_module& i = make(g, 6);
  i.get_auto_parameter_int(0)->value = 7;
  EXPECT_EQ(run(i, {}, 0), (std::vector<float>{7.0f}));
  graph_module& b = make(g, 7);
  EXPECT_EQ(run(b, {}, 0), (std::vector<float>{0.0f}));
  b.get_auto_parameter_bool(0)->value = true;
  EXPECT_EQ(run(b, {}, 0), (std::vector<float>{1.0f}));

  graph_module& v = make(g, 9);
  EXPECT_EQ(v.find_auto_parameter(0)->s_value, "Vec");
  v.get_auto_parameter_float3(0)->value = {0.1f, 0.2f, 0.3f};
  EXPECT_EQ(run(v, {}, 0), (std::vector<float>{0.1f, 0.2f, 0.3f}));
  // The elements themselves are needed for the comparison below, which get_slot_numbers, giving
  // plain floats, cannot supply.
  const auto* vector = dynamic_cast<const graph_array_data*>(v.find_slot(0)->value.get());
  ASSERT_NE(vector, nullptr);
  // Compares shared pointers, not numbers: output 1 must hold the very object that is element 0 of
  // the vector, not an equal copy.
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(v.find_slot(k)->value, vector->elements[k - 1]) << "output " << k;
  graph_module& w = make(g, 10);
  // Output 0 carries the whole vector and the four components follow, so index 4 is the last of
  // them.
  EXPECT_EQ(w.output_slots.size(), 5u);
  EXPECT_EQ(w.output_slots[4].label, "(W)");
}

TEST(graph_numeric_modules, arithmetic_runs_over_the_shorter_operand_without_broadcasting) {
  struct row {
    int type;
    std::vector<float> left, right, expected;
  };
  graph g("g", 0);
  // In the first row 1 + 10 is the one pair; 2 and 3 have no partner and are dropped, not added to
  // 10. An empty operand therefore gives an empty result.
  for (const row& r : std::vector<row>{{30, {1, 2, 3}, {10}, {11}},
                                       {30, {1, 2}, {}, {}},
                                       {31, {5, 5}, {1, 2}, {4, 3}},
                                       {32, {2, 3}, {4, 5}, {8, 15}},
                                       {33, {1}, {4}, {0.25f}}}) {
    graph_module& m = make(g, r.type);
    EXPECT_EQ(run(m, {{0, r.left}, {1, r.right}}, 2), r.expected) << r.type;
    EXPECT_TRUE(is_vector(m, 2)) << "also for one element";
  }
  graph_module& divide = make(g, 33);
  // Division by zero is not caught: 1/0 gives infinity and 0/0 gives NaN. NaN is unequal to
  // itself, so this case cannot sit in the table above, which compares with EXPECT_EQ.
  const std::vector<float> q = run(divide, {{0, {1, 0}}, {1, {0, 0}}}, 2);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_TRUE(std::isinf(q[0]));
  EXPECT_TRUE(std::isnan(q[1]));
}

TEST(graph_numeric_modules, comparisons_pass_when_every_compared_pair_does) {
  struct row {
    int type;
    std::vector<float> left, right;
    float expected;
  };
  graph g("g", 0);
  // Pairs stop at the shorter operand. For 37, {1, 5} against {2} passes because 5 has no partner,
  // while {1, 7} against {2, 6} fails on its second pair. Without a pair nothing can fail, so the
  // result is 1. The operands {1, 2} and {1, 3} fail for both 34 and 36, so neither is the
  // negation of the other.
  for (const row& r : std::vector<row>{{34, {}, {}, 1},
                                       {34, {1, 2}, {1, 3}, 0},
                                       {34, {1, 2}, {1, 2}, 1},
                                       {36, {1, 2}, {1, 3}, 0},
                                       {37, {1, 5}, {2}, 1},
                                       {37, {1, 5}, {2, 6}, 1},
                                       {37, {1, 7}, {2, 6}, 0},
                                       {37, {1, 7}, {}, 1},
                                       {38, {2}, {2}, 1},
                                       {39, {2}, {2}, 0},
                                       {40, {2, 1}, {2, 3}, 0}}) {
    graph_module& m = make(g, r.type);
    EXPECT_EQ(run(m, {{0, r.left}, {1, r.right}}, 2), (std::vector<float>{r.expected})) << r.type;
    // The result is one plain number however many pairs were compared.
    EXPECT_FALSE(is_vector(m, 2));
  }
}

TEST(graph_numeric_modules, trigonometric_functions_map_each_element_and_arctan_takes_y_over_x) {
  graph g("g", 0);
  graph_module& s = make(g, 26);
  EXPECT_EQ(s.input_slots[0].label, "");
  EXPECT_EQ(run(s, {{0, {0, 0, 0}}}, 1).size(), 3u);
  graph_module& c = make(g, 27);
  EXPECT_EQ(run(c, {{0, {0}}}, 1), (std::vector<float>{1.0f}));
  graph_module& a = make(g, 29);
  // The y input has the slot id 100 and x has 0, so the inputs are looked up by id and not by
  // position.
  ASSERT_NE(a.find_slot(100), nullptr);
  EXPECT_EQ(a.find_slot(100)->label, "(y)");
  // Two x values meet one y value, so one angle comes out: x 1 and y 1 give a quarter of pi.
  const std::vector<float> angle = run(a, {{0, {1, 1}}, {100, {1}}}, 1);
  ASSERT_EQ(angle.size(), 1u);
  EXPECT_FLOAT_EQ(angle[0], std::numbers::pi_v<float> / 4);
  EXPECT_EQ(run(a, {{0, {1}}}, 1), (std::vector<float>{})) << "an input without values: empty";
  EXPECT_FLOAT_EQ(run(a, {{0, {0}}, {100, {1}}}, 1).at(0), std::numbers::pi_v<float> / 2) << "x 0, y 1";
  // The ratio y/x is 0 here, whose plain arctangent would be 0; the result pi shows that the signs
  // of both inputs pick the quadrant.
  EXPECT_FLOAT_EQ(run(a, {{0, {-1}}, {100, {0}}}, 1).at(0), std::numbers::pi_v<float>) << "x -1, y 0";
}

TEST(graph_numeric_modules, length_rescale_and_count) {
  graph g("g", 0);
  graph_module& length = make(g, 41);
  EXPECT_EQ(run(length, {{0, {3, 4}}}, 1), (std::vector<float>{5}));
  // Without input the length is still sent, as 0, where the arithmetic modules send an empty
  // vector.
  EXPECT_EQ(run(length, {}, 1), (std::vector<float>{0}));
  // Set directly, because run would wrap the number in an array. The length of a plain number is
  // its absolute value.
  length.find_slot(0)->value = std::make_shared<graph_numeric_data>(-2.0f);
  length.process(0);
  EXPECT_EQ(get_slot_numbers(length.find_slot(1)), (std::vector<float>{2}));

  graph_module& rescale = make(g, 42);
  EXPECT_EQ(run(rescale, {{0, {0.5f, 2, -3}}}, 1), (std::vector<float>{0.5f, 1, 0}));
  // Parameter 4 switches the limiting to the output range: with it 2 becomes 1, without it 2
  // passes.
  rescale.get_auto_parameter_bool(4)->value = false;
  EXPECT_EQ(run(rescale, {{0, {2}}}, 1), (std::vector<float>{2}));
  rescale.get_auto_parameter_float(1)->value = 10;  // Max In
  rescale.get_auto_parameter_bool(4)->value = true;
  // With an input range of 0 to 10, 5 becomes 0.5, and 20 becomes 2, which is then limited to 1.
  EXPECT_EQ(run(rescale, {{0, {5, 20}}}, 1), (std::vector<float>{0.5f, 1}));
  // The input range now has no width to divide by. The values pass through as they are, even with
  // limiting switched on.
  rescale.get_auto_parameter_float(1)->value = 0;  // Min In = Max In
  EXPECT_EQ(run(rescale, {{0, {5, -7}}}, 1), (std::vector<float>{5, -7}));

  graph_module& count = make(g, 45);
  EXPECT_EQ(run(count, {{0, {1, 2, 3, 4, 5}}}, 100), (std::vector<float>{5}));
  // A value that is no array counts as 1, whatever its text; the blob list further down is the
  // exception.
  count.find_slot(0)->value = std::make_shared<graph_string_data>("x");
  count.process(0);
  EXPECT_EQ(get_slot_numbers(count.find_slot(100)), (std::vector<float>{1}));
  EXPECT_EQ(run(count, {}, 100), (std::vector<float>{0}));
  auto three = std::make_shared<blobs>();
  three->blob_list.resize(3);
  count.find_slot(0)->value = three;
  count.process(0);
  EXPECT_EQ(get_slot_numbers(count.find_slot(100)), (std::vector<float>{3})) << "a blob list counts its blobs";
}

TEST(graph_numeric_modules, linked_numbers_merge_into_one_vector_at_a_several_link_input) {
  graph g("g", 0);
  graph_module& x = make(g, 5);
  graph_module& y = make(g, 5);
  graph_module& length = make(g, 41);
  x.get_auto_parameter_float(0)->value = 3;
  y.get_auto_parameter_float(0)->value = 4;
  ASSERT_NE(g.connect(x.get_module_id(), 0, length.get_module_id(), 0), nullptr);
  // The second link goes to the same input and must be accepted beside the first. Had it replaced
  // the first, the length would be 4 and not the 5 of the vector (3, 4).
  ASSERT_NE(g.connect(y.get_module_id(), 0, length.get_module_id(), 0), nullptr);
  g.update(false, 0.016f);
  EXPECT_EQ(get_slot_numbers(length.find_slot(1)), (std::vector<float>{5}));
}

TEST(graph_numeric_modules, segment_closest_points_add_how_far_they_leave_their_segments) {
  struct row {
    std::vector<float> b1, b2;
    std::vector<float> position;
    float distance;
  };
  graph g("g", 0);
  graph_module& m = make(g, 46);
  // The first segment runs from x 0 to x 2. At x 1 the other one passes 1 above it, so the
  // distance is 1 and the point midway is (1, 0, 0.5). At x 3 the lines are still 1 apart, but the
  // point lies one unit past the end, half of the segment's length, and that 0.5 is added.
  for (const row& r : {row{{1, -1, 1}, {1, 1, 1}, {1, 0, 0.5f}, 1.0f}, row{{3, -1, 1}, {3, 1, 1}, {3, 0, 0.5f}, 1.5f}}) {
    EXPECT_EQ(run(m, {{0, {0, 0, 0}}, {1, {2, 0, 0}}, {2, r.b1}, {3, r.b2}}, 5), (std::vector<float>{r.distance}));
    EXPECT_EQ(get_slot_numbers(m.find_slot(4)), r.position);
  }
  // Parallel segments: the distance of the lines.
  EXPECT_EQ(run(m, {{0, {0, 0, 0}}, {1, {1, 0, 0}}, {2, {0, 2, 0}}, {3, {1, 2, 0}}}, 5), (std::vector<float>{2}));
}

TEST(graph_numeric_modules, smooth_averages_and_delay_holds_back_the_last_window) {
  test::fake_clock clock;
  // The time source is global and draws on the local clock, so the test puts the default back at
  // its end.
  timing::set_time_source(clock.function());
  graph g("g", 0);
  graph_module& smooth = make(g, 43);
  graph_module& delay = make(g, 44);
  smooth.get_auto_parameter_float(0)->value = 1.0f;
  delay.get_auto_parameter_float(0)->value = 1.0f;
  std::vector<float> smoothed, delayed;
  for (int step = 0; step < 5; ++step) {  // 0, 0, 1, 1, 1 every 500 ms
    const float x = step < 2 ? 0.0f : 1.0f;
    // A sample exactly one second old still counts: at 1000 ms the mean takes 0, 0 and 1, at 1500
    // ms 0, 1 and 1, and at 2000 ms three ones.
    smoothed.push_back(run(smooth, {{0, {x}}}, 100).at(0));
    delayed.push_back(run(delay, {{0, {x}}}, 100).at(0));
    // Time moves after both modules have run, so they see the same instant in a step.
    clock.advance_ms(500);
  }
  EXPECT_EQ(smoothed, (std::vector<float>{0, 0, 1.0f / 3, 2.0f / 3, 1}));
  EXPECT_EQ(delayed, (std::vector<float>{0, 0, 0, 0, 1})) << "the input of one second before";
  graph_module& fresh = make(g, 43);
  // A window of ten seconds keeps both samples below in the mean: 0 and 3 give 1.5. The third
  // component is missing in the first sample and is averaged as 0 and 3 as well.
  fresh.get_auto_parameter_float(0)->value = 10.0f;
  run(fresh, {{0, {0, 0}}}, 100);
  EXPECT_EQ(run(fresh, {{0, {3, 3, 3}}}, 100), (std::vector<float>{1.5f, 1.5f, 1.5f}))
      << "older samples count as 0 where they lack a component";
  // This module's window parameter is left as created, unlike that of the delay above.
  graph_module& follow = make(g, 44);
  run(follow, {{0, {7}}}, 100);
  clock.advance_ms(1);
  EXPECT_EQ(run(follow, {{0, {8}}}, 100), (std::vector<float>{8})) << "with no window the current input";
  timing::set_time_source({});
}

}  // namespace
}  // namespace oxel::graph
