// The sources through which a clip feeds a graph and the texture output the
// layer shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_base_module/graph_output_modules.h"
#include "oxel/graph/graph_base_module/graph_source_modules.h"
#include "oxel/graph/graph_manager.h"
#include "tests/support/graph_module_types.h"

namespace oxel::graph {
namespace {

// The cast is unchecked and the result is dereferenced, so the type has to be one of the numeric
// source types, such as 73 to 77 below.
graph_numeric_source_module& numeric(graph& g, int type) {
  return *static_cast<graph_numeric_source_module*>(graph_manager::create_graph_module(g, type, ""));
}

// The numbers output 0 carries after one step.
std::vector<float> step(graph_module& m) {
  m.process(0.016f);
  return get_slot_numbers(m.find_slot(0));
}

TEST(graph_source_modules, numeric_sources_send_their_default_value_unless_the_clip_sets_one_for_a_step) {
  graph g("g", 0);
  graph_numeric_source_module& vec3 = numeric(g, graph_numeric_source_module::vec3_type);
  vec3.set_value(0, 1.0f);
  vec3.set_value(1, 2.0f);
  vec3.set_value(2, 3.0f);
  EXPECT_EQ(step(vec3), (std::vector<float>{1, 2, 3}));
  // Replaces one component for the next step and leaves the stored default alone: 1, 2, 3 goes out
  // as 1, 5, 3, and the step after that sends 1, 2, 3 again.
  vec3.set_override(1, 5.0f);
  EXPECT_EQ(step(vec3), (std::vector<float>{1, 5, 3}));
  EXPECT_EQ(step(vec3), (std::vector<float>{1, 2, 3})) << "a clip value lasts one step";

  graph_numeric_source_module& flag = numeric(g, graph_numeric_source_module::bool_type);
  // Any kind of rounding to the nearest whole number would give 0 here; the flag counts a non-zero
  // number as true and sends 1.
  flag.set_override(0, 0.3f);
  EXPECT_EQ(step(flag), (std::vector<float>{1.0f}));
  graph_numeric_source_module& whole = numeric(g, graph_numeric_source_module::int_type);
  // The fraction is cut off, not rounded, so 2.7 goes out as 2.
  whole.set_override(0, 2.7f);
  EXPECT_EQ(step(whole), (std::vector<float>{2.0f}));
  graph_numeric_source_module& single = numeric(g, graph_numeric_source_module::float_type);
  single.process(0.016f);
  const auto& value = single.find_slot(0)->value;
  ASSERT_NE(value, nullptr);
  EXPECT_TRUE(value->is_type(graph_data_type::array)) << "one component still goes out as a vector";
}

TEST(graph_source_modules, numeric_sources_keep_their_default_value_as_their_kind) {
  // set is the number written and kept is the number read back, so a row in which they differ
  // shows the conversion its type makes.
  struct kind {
    int type;
    int components;
    float min;
    float max;
    float set;
    float kept;
  };
  graph g("g", 0);
  // Type 74 turns -2.7 into -2, which is truncation towards zero, as rounding down would give -3.
  // Type 75 stores 0.2 as 1.
  for (const kind& k : {kind{73, 1, -10, 10, 2.5f, 2.5f}, kind{74, 1, -10, 10, -2.7f, -2.0f},
                        kind{75, 1, 0, 1, 0.2f, 1.0f}, kind{76, 2, -10, 10, 4.0f, 4.0f},
                        kind{77, 3, -10, 10, -1.0f, -1.0f}}) {
    graph_numeric_source_module& m = numeric(g, k.type);
    // Each numeric source answers the two family ids 71 and 72 as well as its own type.
    EXPECT_TRUE(m.is_type(71) && m.is_type(72) && m.is_type(k.type)) << k.type;
    EXPECT_EQ(m.get_component_count(), k.components) << k.type;
    EXPECT_EQ(m.get_min(0), k.min) << k.type;
    EXPECT_EQ(m.get_max(0), k.max) << k.type;
    ASSERT_NE(m.find_auto_parameter(0), nullptr);
    EXPECT_EQ(m.find_auto_parameter(0)->s_value, "Default Value");
    // Writes the last component, so the types with two and three components are tested at their
    // highest valid index.
    m.set_value(k.components - 1, k.set);
    EXPECT_EQ(m.get_value(k.components - 1), k.kept) << k.type;
    // A write from code marks the parameter so that its displayed value is refreshed.
    EXPECT_EQ(m.find_auto_parameter(0)->refresh_state, auto_parameter::refresh_value);
    // An index equal to the count is one past the end: the write is dropped and reading that index
    // gives 0, not 9.
    m.set_value(k.components, 9.0f);
    EXPECT_EQ(m.get_value(k.components), 0.0f) << "a component the type lacks";
  }
}

TEST(graph_source_modules, texture_and_time_sources_carry_what_the_layer_sets) {
  graph g("g", 0);
  auto& texture = *static_cast<graph_texture_source_module*>(
      graph_manager::create_graph_module(g, graph_module::texture_source_type, ""));
  // The setter fills the output slot itself; no process step runs before the picture is read.
  texture.set_texture(gl::texture_rectangle(GL_RGBA8, 42, 64, 32, 1));
  const auto* picture = dynamic_cast<const graph_texture_data*>(texture.find_slot(0)->value.get());
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->texture.get_id(), 42u);
  EXPECT_EQ(picture->texture.get_width(), 64);

  auto& time = *static_cast<graph_time_source_module*>(
      graph_manager::create_graph_module(g, graph_time_source_module::time_source_type, ""));
  EXPECT_EQ(time.output_slots[1].label, "(Seconds)");
  // The time is given in microseconds: 1234500 is 1234.5 milliseconds. Slot 1 carries seconds
  // without the half millisecond, hence 1.234, while slot 0 keeps the full value.
  time.set_time(timing::time(1234500.0));
  EXPECT_EQ(get_slot_numbers(time.find_slot(1)), (std::vector<float>{1.234f}));
  const auto* clock = dynamic_cast<const graph_time_data*>(time.find_slot(0)->value.get());
  ASSERT_NE(clock, nullptr);
  EXPECT_DOUBLE_EQ(clock->time.get_usec(), 1234500.0);
}

TEST(graph_source_modules, the_texture_output_passes_its_input_or_the_shared_empty_picture) {
  graph g("g", 0);
  auto* source = static_cast<graph_texture_source_module*>(
      graph_manager::create_graph_module(g, graph_module::texture_source_type, ""));
  auto* out = static_cast<graph_texture_output_module*>(
      graph_manager::create_graph_module(g, graph_module::texture_output_type, ""));
  EXPECT_EQ(out->get_output_texture().get_width(), 0) << "nothing linked: the empty picture";
  out->process(0.016f);
  // Even with nothing linked, a step puts a value in the output slot, so a reader finds an empty
  // picture there and not a null pointer.
  ASSERT_NE(out->find_slot(1)->value, nullptr);
  ASSERT_NE(g.connect(source->get_module_id(), 0, out->get_module_id(), 0), nullptr);
  source->set_texture(gl::texture_rectangle(GL_RGBA8, 7, 16, 16, 1));
  // The update runs the source before the output and carries the value over the link. The output
  // module then offers the same texture in two ways, through its getter and in slot 1.
  g.update(false, 0.016f);
  EXPECT_EQ(out->get_output_texture().get_id(), 7u);
  const auto* passed = dynamic_cast<const graph_texture_data*>(out->find_slot(1)->value.get());
  ASSERT_NE(passed, nullptr);
  EXPECT_EQ(passed->texture.get_id(), 7u);
}

}  // namespace
}  // namespace oxel::graph
