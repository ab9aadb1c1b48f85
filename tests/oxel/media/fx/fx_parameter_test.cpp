/*
 * Checks the parameter record by itself and then the access to it through an effect. The access
 * tests build a small effect with a known parameter list, call one setter and look at the stored
 * values and at how often the effect was applied. Two of its parameters share an id on purpose,
 * which shows that setters change only the first match.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fx_test_support.h"

namespace oxel::media::fx {
namespace {

using test::probe_fx;
namespace kind = fx_parameter_type;

// An effect with a slider (id 7), a second parameter of the same id, a
// text (id 3) and a combo (id 4) over 0..1.
struct declared {
  probe_fx fx;
  declared() {
    fx.add_parameter(fx_parameter("gain", 7, kind::slider, 0.5, 0.0, 1.0, 0.5, "how loud"));
    fx.add_parameter(fx_parameter("shadow", 7, kind::slider, 0.25, 0.0, 1.0, 0.25, ""));
    fx.add_parameter(fx_parameter("Date", 3, kind::text, 0.0, 0.0, 1.0, 0.0, ""));
    fx.add_parameter(fx_parameter("mode", 4, kind::combo, 0.0, 0.0, 1.0, 0.0, ""));
  }
  // Reads by position, since looking up id 7 could not reach the second parameter that carries it.
  const fx_parameter& at(std::size_t i) { return (*fx.get_parameters())[i]; }
};

TEST(fx_parameter_record, unknown_id_gives_an_unnamed_slider_of_id_minus_one) {
  declared d;
  // No parameter has id 99. The caller gets a placeholder instead of an error and can recognise it
  // by the id -1.
  const fx_parameter p = d.fx.get_parameter(99);
  EXPECT_EQ(p.id, -1);
  EXPECT_EQ(p.type, kind::slider);
  EXPECT_EQ(p.value, 0.0);
  EXPECT_EQ(p.min_value, 0.0);
  EXPECT_EQ(p.max_value, 1.0);
  EXPECT_EQ(p.default_value, 0.0);
  EXPECT_TRUE(p.name.empty());
  EXPECT_TRUE(p.tooltip.empty());
  EXPECT_TRUE(p.combo_items.empty());
}

TEST(fx_parameter_record, text_and_label_show_their_name_until_set_and_other_kinds_start_empty) {
  EXPECT_EQ(fx_parameter("Date", 3, kind::text, 0, 0, 1, 0, "").s_value, "Date");
  EXPECT_EQ(fx_parameter("Key Color", 1, kind::label, 0, 0, 1, 0, "").s_value, "Key Color");
  EXPECT_EQ(fx_parameter("gain", 2, kind::slider, 0, 0, 1, 0, "").s_value, "");
  EXPECT_EQ(fx_parameter("go", 5, kind::button, 0, 0, 1, 0, "").s_value, "");
}

TEST(fx_parameter_record, combo_items_widen_the_range_to_cover_their_ids) {
  fx_parameter p("mode", 4, kind::combo, 0.0, 0.0, 1.0, 0.0, "");
  // The range starts as 0 to 1. Ids 0 and 1 fit, 100 raises the maximum to 100, and the later -1
  // lowers the minimum to -1.
  for (const int id : {0, 1, 100}) p.add_item("entry " + std::to_string(id), id);
  EXPECT_EQ(p.min_value, 0.0);
  EXPECT_EQ(p.max_value, 100.0);
  p.add_item("none", -1);
  EXPECT_EQ(p.min_value, -1.0);
  ASSERT_EQ(p.combo_items.size(), 4u);
  EXPECT_EQ(p.combo_items[3].name, "none");
}

// One access through the effect and what it leaves.
struct access_case {
  const char* what;
  std::function<void(light_fx&)> call;
  double first_value;   // parameter 0 (id 7)
  double second_value;  // parameter 1 (also id 7)
  std::string text;     // parameter 2 (id 3)
  int applies;
};

TEST(fx_parameter_access, setters_take_the_first_parameter_of_the_id_and_apply_only_when_asked) {
  // Two rules stand out in the rows: a value is not clamped, so 42 stays in a slider of 0 to 1,
  // and asking to apply has no effect if the id is unknown or the parameter is not of a text kind.
  const access_case cases[] = {
      {"value without apply", [](light_fx& fx) { fx.set_parameter_value(7, 0.9, false); }, 0.9, 0.25, "Date", 0},
      {"value with apply", [](light_fx& fx) { fx.set_parameter_value(7, 0.9, true); }, 0.9, 0.25, "Date", 1},
      {"value above the maximum is kept", [](light_fx& fx) { fx.set_parameter_value(7, 42.0, false); }, 42.0,
       0.25, "Date", 0},
      {"value of an unknown id", [](light_fx& fx) { fx.set_parameter_value(99, 0.9, true); }, 0.5, 0.25, "Date", 0},
      {"text on a slider's id", [](light_fx& fx) { fx.set_parameter_string(7, "x", true); }, 0.5, 0.25, "Date", 0},
      {"text on a text", [](light_fx& fx) { fx.set_parameter_string(3, "2030-01-01", true); }, 0.5, 0.25,
       "2030-01-01", 1},
      {"text without apply", [](light_fx& fx) { fx.set_parameter_string(3, "x", false); }, 0.5, 0.25, "x", 0},
  };
  for (const access_case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new effect for each row keeps changes and the apply count from adding up across rows.
    declared d;
    c.call(d.fx);
    EXPECT_EQ(d.at(0).value, c.first_value);
    EXPECT_EQ(d.at(1).value, c.second_value);
    EXPECT_EQ(d.at(2).s_value, c.text);
    EXPECT_EQ(d.fx.apply_calls, c.applies);
  }
}

TEST(fx_parameter_access, set_parameter_overwrites_the_first_match_keeping_its_id_without_apply) {
  declared d;
  // The replacement carries id 55, but the stored entry must stay 7, or later calls with id 7
  // would hit "shadow" instead.
  fx_parameter replacement("louder", 55, kind::slider, 0.75, -1.0, 2.0, 0.1, "tip");
  replacement.add_item("x", 8);
  d.fx.set_parameter(7, replacement);
  EXPECT_EQ(d.at(0).id, 7);
  EXPECT_EQ(d.at(0).name, "louder");
  EXPECT_EQ(d.at(0).value, 0.75);
  EXPECT_EQ(d.at(0).combo_items.size(), 1u);
  EXPECT_EQ(d.at(1).name, "shadow");
  EXPECT_EQ(d.fx.apply_calls, 0);
  // An unknown id is ignored rather than appended: the list keeps four entries, in their order of
  // declaration and with the duplicate 7.
  d.fx.set_parameter(99, replacement);
  EXPECT_EQ(d.fx.get_parameters()->size(), 4u);
  EXPECT_EQ(d.fx.get_parameter_ids(), (std::vector<int>{7, 7, 3, 4}));
}

}  // namespace
}  // namespace oxel::media::fx
