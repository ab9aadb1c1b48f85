/*
 * Checks the registry that makes auto parameters from type names, the state a new parameter starts
 * in, and the text a parameter shows for its value. Most tests take the registry from
 * get_auto_parameter_registry, create a parameter by name and, where they need its own fields,
 * cast the returned base object to the concrete kind. One list holds the names the framework must
 * have registered. The probe kind gives the tests something of their own to register, so replacing
 * a creator leaves the framework's kinds alone. The value text test needs no registry and builds
 * its parameters directly.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>

#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/graph/auto_parameter_registry.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace {

using namespace oxel;

// Two tests walk this list, so a name added here is at once held to the common defaults and must
// be registered. The number of entries is checked as well, so that check has to change with the
// list.
const char* const framework_kinds[] = {
    "auto_parameter_bool",  "auto_parameter_button",
    "auto_parameter_condition", "auto_parameter_float",
    "auto_parameter_float2", "auto_parameter_float3",
    "auto_parameter_float_interpolation", "auto_parameter_float3_interpolation",
    "auto_parameter_color_picker", "auto_parameter_color_interpolation",
    "auto_parameter_int", "auto_parameter_selection",
    "auto_parameter_text", "auto_parameter_time",
};

// A kind that only this test registers.
class probe_parameter : public auto_parameter {
 public:
  explicit probe_parameter(int mark) : mark(mark) {}
  void accept(auto_parameter_visitor& /*visitor*/) override {}
  std::string type() const override { return "probe_parameter"; }
  int get_component_count() const override { return 1; }
  // Shows the mark, so a test can tell through the base class which creator made the object.
  std::string get_value_text() const override { return std::to_string(mark); }
  int mark;
};

}  // namespace

TEST(auto_parameter_registry, makes_each_framework_kind_by_its_type_name_in_its_default_state) {
  for (const char* name : framework_kinds) {
    SCOPED_TRACE(name);
    std::unique_ptr<auto_parameter> p = get_auto_parameter_registry().create(name);
    // A null result ends the whole test here, before the dereferences below, so the kinds after a
    // missing one are not checked in that run.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type(), name);
    EXPECT_EQ(p->get_id(), -1);
    EXPECT_EQ(p->s_value, "");
    EXPECT_TRUE(p->is_visible);
    EXPECT_TRUE(p->is_enabled);
    EXPECT_FALSE(p->is_expandable);
    EXPECT_TRUE(p->auto_undo_redo);
    // A new clock runs at speed 1 until its owner stops it.
    EXPECT_EQ(p->needs_refresh(), p->type() == "auto_parameter_time");
    EXPECT_FALSE(p->needs_rebuild());
  }
}

TEST(auto_parameter_registry, number_kinds_start_at_zero_with_their_slider_ranges) {
  auto f = get_auto_parameter_registry().create("auto_parameter_float");
  // A cast to a reference throws std::bad_cast when the object is of another kind, so a wrong
  // creator fails the test here. The reference points into the object that f owns, so f must stay
  // alive while it is used.
  const auto& fl = dynamic_cast<const auto_parameter_float&>(*f);
  EXPECT_EQ(fl.value, 0.0f);
  EXPECT_EQ(fl.min_value, 0.0f);
  EXPECT_EQ(fl.max_value, 1.0f);
  auto i = get_auto_parameter_registry().create("auto_parameter_int");
  const auto& in = dynamic_cast<const auto_parameter_int&>(*i);
  EXPECT_EQ(in.value, 0);
  EXPECT_EQ(in.min_value, 0);
  EXPECT_EQ(in.max_value, 100);
  auto t = get_auto_parameter_registry().create("auto_parameter_time");
  EXPECT_EQ(dynamic_cast<const auto_parameter_time&>(*t).clock.get_frame_rate(), 30000);
  EXPECT_EQ(dynamic_cast<const auto_parameter_time&>(*t).clock.get_current_time().get_usec(), 0.0)
      << "a clock never started reads 0";
  EXPECT_EQ(t->get_component_count(), 3);
}

TEST(auto_parameter_registry, vector_and_interpolating_kinds_start_on_the_unit_range) {
  auto_parameter_registry& registry = get_auto_parameter_registry();
  const auto f2 = registry.create("auto_parameter_float2");
  const auto& two = dynamic_cast<const auto_parameter_float2&>(*f2);
  EXPECT_EQ(two.value, (std::array<float, 2>{0.0f, 0.0f}));
  // The value was just found to be all zeros, so comparing with it holds the default and the
  // minimum to zeros too.
  EXPECT_EQ(two.default_value, two.value);
  EXPECT_EQ(two.min_value, two.value);
  EXPECT_EQ(two.max_value, (std::array<float, 2>{1.0f, 1.0f}));
  EXPECT_EQ(two.labels, (std::array<std::string, 2>{}));
  const auto f3 = registry.create("auto_parameter_float3");
  const auto& three = dynamic_cast<const auto_parameter_float3&>(*f3);
  EXPECT_EQ(three.value, (std::array<float, 3>{}));
  EXPECT_EQ(three.default_value, three.value);
  EXPECT_EQ(three.min_value, three.value);
  EXPECT_EQ(three.max_value, (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(three.labels, (std::array<std::string, 3>{}));

  const auto s = registry.create("auto_parameter_selection");
  const auto& selection = dynamic_cast<const auto_parameter_selection&>(*s);
  EXPECT_TRUE(selection.items.empty());
  // With an empty item list nothing can be chosen: the value is -1 and the name stays empty.
  EXPECT_EQ(selection.value, -1);
  EXPECT_EQ(selection.selected_name, "");

  const auto fi = registry.create("auto_parameter_float_interpolation");
  const auto& single = dynamic_cast<const auto_parameter_float_interpolation&>(*fi);
  EXPECT_EQ(single.min, 0.0f);
  EXPECT_EQ(single.max, 1.0f);
  // The interpolator carries a range of its own, apart from the slider's min and max on the
  // parameter. Both start as 0 to 1, so each is checked by itself.
  EXPECT_EQ(single.interpolator.value, 0.0f);
  EXPECT_EQ(single.interpolator.min, 0.0f);
  EXPECT_EQ(single.interpolator.max, 1.0f);
  EXPECT_EQ(single.interpolator.interpolation, 3u);

  // The colour kind and the three-component kind share their defaults.
  const auto check_triple = [](const std::array<float, 3>& min, const std::array<float, 3>& max,
                               const cuda_kernels::float3_interpolator& i, const char* kind) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(min, (std::array<float, 3>{}));
    EXPECT_EQ(max, (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
    for (const cuda_kernels::float3& v : {i.value, i.min}) EXPECT_EQ(v.x + v.y + v.z, 0.0f);
    EXPECT_EQ(i.max.x, 1.0f);
    EXPECT_EQ(i.max.y, 1.0f);
    EXPECT_EQ(i.max.z, 1.0f);
    EXPECT_EQ(i.interpolation, 3u);
  };
  const auto ci = registry.create("auto_parameter_color_interpolation");
  const auto& colour = dynamic_cast<const auto_parameter_color_interpolation&>(*ci);
  check_triple(colour.min, colour.max, colour.interpolator, "colour");
  const auto f3i = registry.create("auto_parameter_float3_interpolation");
  const auto& triple = dynamic_cast<const auto_parameter_float3_interpolation&>(*f3i);
  check_triple(triple.min, triple.max, triple.interpolator, "float3");
}

TEST(auto_parameter_registry, unknown_names_make_nothing_and_new_creators_replace_old_ones) {
  auto_parameter_registry& registry = get_auto_parameter_registry();
  // A class auto_parameter_float4 exists, but no creator is registered under that name, so create
  // returns null as it does for the empty name.
  EXPECT_EQ(registry.create("auto_parameter_float4"), nullptr);
  EXPECT_EQ(registry.create(""), nullptr);

  // Both calls use one name and the later creator wins: create runs the second lambda and the
  // value text is "2". Had the first been kept, it would be "1".
  registry.register_creator("probe_parameter", [] { return std::make_unique<probe_parameter>(1); });
  registry.register_creator("probe_parameter", [] { return std::make_unique<probe_parameter>(2); });
  auto p = registry.create("probe_parameter");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->get_value_text(), "2");
  EXPECT_TRUE(registry.is_registered("probe_parameter"));
}

TEST(auto_parameter_registry, each_creation_is_a_new_instance_and_the_framework_registers_fourteen_kinds) {
  auto_parameter_registry& registry = get_auto_parameter_registry();
  auto first = registry.create("auto_parameter_float");
  auto second = registry.create("auto_parameter_float");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first.get(), second.get());
  // Changes one instance and reads the other. If the two shared state, the second would show 0.75
  // instead of 0.
  dynamic_cast<auto_parameter_float&>(*first).value = 0.75f;
  EXPECT_EQ(dynamic_cast<auto_parameter_float&>(*second).value, 0.0f);
  EXPECT_EQ(std::size(framework_kinds), 14u);
  // This works in one direction: each listed name must be known to the registry. Further names,
  // such as the probe kind registered above, do not make it fail.
  for (const char* name : framework_kinds) EXPECT_TRUE(registry.is_registered(name)) << name;
}

TEST(auto_parameter_registry, a_creator_without_name_or_function_is_refused_with_a_report) {
  test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  auto_parameter_registry& registry = get_auto_parameter_registry();
  // This is a copy, so the later comparison is with the names as they were before the calls and
  // not with the registry's current list.
  const auto before = registry.get_type_names();
  registry.register_creator("", [] { return std::make_unique<probe_parameter>(3); });
  registry.register_creator("empty_creator", nullptr);
  EXPECT_EQ(registry.get_type_names(), before);
  // One report for each refused call: the first has no name, the second no function.
  EXPECT_EQ(log.count(ERROR, "register_creator"), 2);
}

TEST(auto_parameter_value_text, shows_each_kind_as_the_editors_do) {
  auto_parameter_bool on;
  on.value = true;
  auto_parameter_bool off;
  auto_parameter_int count;
  count.value = -42;
  auto_parameter_float gain;
  gain.value = 0.125f;
  auto_parameter_float3 position;
  // A component that is not finite is shown as 0 and its neighbours keep their numbers, so this
  // gives "1 0 3". The NaN in the next parameter gives "0 2.5" in the same way.
  position.value = {1.0f, std::numeric_limits<float>::infinity(), 3.0f};
  auto_parameter_float2 broken;
  broken.value = {std::numeric_limits<float>::quiet_NaN(), 2.5f};
  auto_parameter_text text;
  text.text = "two words";
  auto_parameter_button button;
  button.s_value = "Reset Time";
  const auto_parameter_selection shape("Shape", 0, {{0, "Sword Shape"}, {1, "Ball Shape"}}, 1);
  // No item has the value 5, so the text is empty and does not fall back to the number.
  const auto_parameter_selection no_match("Shape", 0, {{0, "Sword Shape"}, {1, "Ball Shape"}}, 5);
  // Two items share the value 3 and the later one supplies the name, "Second". A lookup that
  // stopped at the first match would give "First".
  const auto_parameter_selection last_wins("Mode", 0, {{3, "First"}, {0, "Other"}, {3, "Second"}}, 3);
  // Base class pointers let one loop call get_value_text on all the kinds. They point to locals of
  // this test, which outlive the table.
  const std::pair<const auto_parameter*, const char*> cases[] = {
      {&on, "True"},          {&off, "False"},   {&count, "-42"},  {&gain, "0.125"},
      {&position, "1 0 3"},   {&broken, "0 2.5"}, {&text, "two words"}, {&button, "Reset Time"},
      {&shape, "Ball Shape"}, {&no_match, ""},    {&last_wins, "Second"},
  };
  for (const auto& [parameter, expected] : cases) EXPECT_EQ(parameter->get_value_text(), expected) << parameter->type();
}
