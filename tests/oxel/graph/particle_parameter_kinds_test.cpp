// The particle system's parameter kinds: payload records, texts and elements.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/graph/auto_parameter_kinds.h"
#include "tests/support/graph_test_module.h"

namespace oxel {
namespace {

// Checks parameter kinds that hold a colour, an interpolator or a condition: the short text they
// show, the range of ids they take up in a module, and the record they write and read back. The
// expected records are put together from the base part, written by the code itself, and the part
// that belongs to the kind, which is spelled out. A change in the base format therefore leaves
// these tests standing, while a change in a kind's own tags breaks them.
std::string element_of(const auto_parameter& p) {
  std::ostringstream out;
  p.write(out);
  return out.str();
}

// The qualified call bypasses the override, so only the part of the base class is written, even
// for a derived parameter.
std::string base_of(const auto_parameter& p) {
  std::ostringstream out;
  p.auto_parameter::write(out);
  return out.str();
}

// The high value matters only for the "between" statement, so the other conditions leave it at its
// default of 1.
cuda_kernels::parameter_condition condition_of(std::uint32_t property, std::uint32_t statement, float low,
                                               float high = 1.0f) {
  cuda_kernels::parameter_condition c;
  c.conditional_property = property;
  c.conditional_statement_type = statement;
  c.low_value = low;
  c.high_value = high;
  return c;
}

TEST(particle_parameter_kinds, value_texts_of_colours_interpolators_and_conditions) {
  const float inf = std::numeric_limits<float>::infinity();
  // A component that is not finite is shown as 0, so the text stays three plain numbers.
  EXPECT_EQ(auto_parameter_color_picker("Tint", 1, 1.0f, 0.5f, inf).get_value_text(), "1 0.5 0");
  cuda_kernels::float3_interpolator axis;
  // Only the current value is set and shown; the interpolator's own min and max have no part in
  // the text.
  axis.value = {1.0f, 2.0f, inf};
  EXPECT_EQ(auto_parameter_float3_interpolation("Axis", 0, axis, {}, {}).get_value_text(), "1 2 0");
  EXPECT_EQ(auto_parameter_color_interpolation("Color", 0, axis, {}, {}).get_value_text(), "1 2 0");
  cuda_kernels::float_interpolator size;
  size.value = 0.25f;
  EXPECT_EQ(auto_parameter_float_interpolation("Size", 0, size, 0, 1).get_value_text(), "0.25");

  using k = auto_parameter_condition;
  struct row {
    cuda_kernels::parameter_condition condition;
    std::string text;
  };
  // "Between" puts the name in the middle of both bounds, and the other statements use the low
  // value alone. A statement number that is not known, here 9, replaces the whole text, so neither
  // name nor value appears.
  const std::vector<row> rows = {{condition_of(k::velocity, k::between, 1, 2), "1<Velocity<2"},
                                 {condition_of(k::channel, k::equal, 3), "Channel==3"},
                                 {condition_of(k::lifetime, k::lower_than, 0.5f), "Lifetime<0.5"},
                                 {condition_of(k::input_value, k::higher_than, 2), "Input>2"},
                                 {condition_of(k::lifetime, 9, 2), "Unknown condition"}};
  for (const row& r : rows) EXPECT_EQ(auto_parameter_condition("If", 100, r.condition, true).get_value_text(), r.text);
  // The property 7 is not known. Only the beginning of the text is compared, so what follows
  // "Unknown property" is left open.
  EXPECT_EQ(auto_parameter_condition("If", 100, condition_of(7, k::equal, 0), true).get_value_text().rfind(
                "Unknown property", 0),
            0u);
}

TEST(particle_parameter_kinds, constructors_set_name_id_payload_and_the_base_flags) {
  // Property and statement are passed as plain numbers, because this test is about storing the
  // record and not about what it means. The last constructor argument sets the removable flag,
  // while a request for removal must start out false.
  cuda_kernels::parameter_condition c = condition_of(2, 3, 0.2f, 0.4f);
  const auto_parameter_condition condition("Velocity Gate", 106, c, true);
  EXPECT_EQ(condition.s_value, "Velocity Gate");
  EXPECT_EQ(condition.get_id(), 106);
  EXPECT_EQ(condition.condition.high_value, 0.4f);
  EXPECT_TRUE(condition.removable);
  EXPECT_FALSE(condition.remove_requested);
  EXPECT_TRUE(condition.is_visible && condition.is_enabled && condition.auto_undo_redo);
  EXPECT_FALSE(condition.is_expandable);
}

// Each kind takes up a run of ids from its own id on: the picker 1 to 4, the float interpolation 5
// to 8, the float3 one 9 to 16 and the colour one 17 to 26. Looking up any id tested inside a run
// must give the parameter that owns it. Changing the span of a kind means moving what follows it.
TEST(particle_parameter_kinds, spans_place_the_next_parameter_and_only_the_picker_gets_slots) {
  test::graph_test_module m(131, "Conditions");
  m.add_auto_parameter(std::make_unique<auto_parameter_color_picker>("Color", 1, 1.0f, 1.0f, 1.0f));
  m.add_auto_parameter(std::make_unique<auto_parameter_float_interpolation>("Size", 5, cuda_kernels::float_interpolator{}, 0, 1));
  m.add_auto_parameter(
      std::make_unique<auto_parameter_float3_interpolation>("Axis", 9, cuda_kernels::float3_interpolator{},
                                                            std::array<float, 3>{}, std::array<float, 3>{}));
  m.add_auto_parameter(
      std::make_unique<auto_parameter_color_interpolation>("Tint", 17, cuda_kernels::float3_interpolator{},
                                                           std::array<float, 3>{}, std::array<float, 3>{}));
  // The step of 6 equals the span of a condition, so the two lie side by side at 100 to 105 and
  // 106 to 111. A smaller step would make them overlap.
  for (int i = 0; i < 2; ++i)
    m.add_auto_parameter(std::make_unique<auto_parameter_condition>("If", 100 + 6 * i, cuda_kernels::parameter_condition{}, true));
  struct row {
    int id;
    const char* kind;
    int starts_at;
  };
  // The rows probe the edges, where an error of one shows: 105 still belongs to the first
  // condition and 106 already to the second.
  const std::vector<row> rows = {{4, "auto_parameter_color_picker", 1},          {5, "auto_parameter_float_interpolation", 5},
                                 {8, "auto_parameter_float_interpolation", 5},   {16, "auto_parameter_float3_interpolation", 9},
                                 {26, "auto_parameter_color_interpolation", 17}, {105, "auto_parameter_condition", 100},
                                 {106, "auto_parameter_condition", 106},        {111, "auto_parameter_condition", 106}};
  for (const row& r : rows) {
    const auto_parameter* p = m.find_auto_parameter(r.id);
    ASSERT_NE(p, nullptr) << r.id;
    EXPECT_EQ(p->type(), r.kind) << r.id;
    EXPECT_EQ(p->get_id(), r.starts_at) << r.id;
  }
  // 27 is the first id after the colour interpolation, and nothing begins there before 100, so the
  // gap must answer null.
  EXPECT_EQ(m.find_auto_parameter(27), nullptr);
  const std::vector<auto_parameter*> linkable = m.get_slot_parameters();
  ASSERT_EQ(linkable.size(), 1u);
  EXPECT_EQ(linkable[0]->type(), "auto_parameter_color_picker");
}

TEST(particle_parameter_kinds, the_elements_of_picker_and_interpolators_read_the_way_they_are_written) {
  const auto_parameter_color_picker picker("Tint", 1, 0.25f, 0.5f, 1.0f);
  EXPECT_EQ(element_of(picker), "<auto_parameter_color_picker>\n<base>\n" + base_of(picker) +
                                    "\n</base>\n<value>\n0.25 0.5 1\n</value>\n</auto_parameter_color_picker>\n");

  // The fields are value, min, max, interpolation and param. The min of 1 lies above the max of 0
  // and must be kept that way, neither swapped nor clamped.
  cuda_kernels::float_interpolator alpha{0.5f, 1.0f, 0.0f, 4, 3.0f};
  // The last two arguments are the limits of the parameter, written after the interpolator under
  // the same tags, "<min>" and "<max>". Only the nesting tells the two pairs apart.
  const auto_parameter_float_interpolation fade("Alpha", 5, alpha, 0.0f, 2.0f);
  const std::string fade_text = element_of(fade);
  EXPECT_EQ(fade_text, "<auto_parameter_float_interpolation>\n<base>\n" + base_of(fade) +
                           "\n</base>\n<float_interpolator>\n<val>\n0.5\n</val>\n<min>\n1\n</min>\n<max>\n0\n</max>\n"
                           "<interpolation>\n4\n</interpolation>\n<param>\n3\n</param>\n</float_interpolator>\n"
                           "<min>\n0\n</min>\n<max>\n2\n</max>\n</auto_parameter_float_interpolation>\n");
  // A default parameter reads the record and writes it again. Equal texts show that every written
  // field, those of the base included, was read back.
  auto_parameter_float_interpolation fade_back;
  std::istringstream fade_in(fade_text);
  fade_back.read(fade_in);
  EXPECT_EQ(element_of(fade_back), fade_text);

  cuda_kernels::float3_interpolator axis{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 5, 2.0f};
  // Vectors are written as three numbers on one line. The limits differ from the interpolator's
  // own min and max, so a mix-up of the two pairs would show.
  const auto_parameter_float3_interpolation spin("Axis", 9, axis, {-1, -1, -1}, {1, 1, 1});
  const std::string spin_text = element_of(spin);
  EXPECT_EQ(spin_text, "<auto_parameter_float3_interpolation>\n<base>\n" + base_of(spin) +
                           "\n</base>\n<float3_interpolator>\n<val>\n0 0 1\n</val>\n<min>\n1 0 0\n</min>\n"
                           "<max>\n0 1 0\n</max>\n<interpolation>\n5\n</interpolation>\n<param>\n2\n</param>\n"
                           "</float3_interpolator>\n<min>\n-1 -1 -1\n</min>\n<max>\n1 1 1\n</max>\n"
                           "</auto_parameter_float3_interpolation>\n");

  // Without "<param>" the interpolator keeps the one it had.
  std::string no_param = spin_text;
  // Cuts out the whole element, tags and line ends included, so the rest of the record stays well
  // formed.
  no_param.erase(no_param.find("<param>"), std::string("<param>\n2\n</param>\n").size());
  auto_parameter_float3_interpolation back;
  // 7 is set before the read and differs from the 2 that was cut out, so finding it afterwards
  // proves that the read left the field alone.
  back.interpolator.param = 7.0f;
  std::istringstream in(no_param);
  back.read(in);
  EXPECT_EQ(back.interpolator.param, 7.0f);
  EXPECT_EQ(back.interpolator.interpolation, 5u);
  // The fields around the gap must still arrive: this one stands before the missing element, and
  // the limit checked next comes after it.
  EXPECT_EQ(back.interpolator.max.y, 1.0f);
  EXPECT_EQ(back.min[2], -1.0f);

  // The colour interpolation and the condition write only the base element.
  const auto_parameter_condition gate("If", 100, condition_of(1, 0, 2), true);
  // The condition is given values of its own here, so any payload written along with the base
  // would make the two texts differ.
  EXPECT_EQ(element_of(gate), base_of(gate));
}

}  // namespace
}  // namespace oxel
