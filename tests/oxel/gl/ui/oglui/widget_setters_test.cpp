#include <gtest/gtest.h>

#include <string>

#include "oglui_test_support.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/status_bar.h"

namespace oxel::oglui {
namespace {

using test::oglui_fixture;
using test::probe_item;

struct combo_pick_case {
  int id;
  const char* name;
  bool found;
  int selected;
};

class combo_pick : public oglui_fixture, public ::testing::WithParamInterface<combo_pick_case> {};

TEST_P(combo_pick, needs_both_the_id_and_the_name) {
  combo c("Mode", 1);
  c.add_item(combo_item("a", 11));
  c.add_item(combo_item("b", 12));
  c.add_item(combo_item("b", 13));
  c.set_selected_index(0);
  EXPECT_EQ(c.select_by_id_and_name(GetParam().id, GetParam().name), GetParam().found);
  EXPECT_EQ(c.get_selected_index(), GetParam().selected) << "a miss leaves no choice";
}

INSTANTIATE_TEST_SUITE_P(cases, combo_pick,
                         ::testing::Values(combo_pick_case{13, "b", true, 2}, combo_pick_case{12, "b", true, 1},
                                           combo_pick_case{11, "b", false, -1}, combo_pick_case{14, "a", false, -1},
                                           combo_pick_case{11, "A", false, -1}));

TEST_F(oglui_fixture, a_direct_width_ignores_bounds_and_non_positive_widths) {
  probe_item it("it", 1);
  it.set_max_size(50, 50);
  it.set_size(40, 20);
  it.set_width_direct(120);
  EXPECT_EQ(it.get_size(), vector2i(120, 20)) << "no clamping to the maximum";
  it.set_width_direct(0);
  it.set_width_direct(-5);
  EXPECT_EQ(it.get_size().x(), 120);
}

TEST_F(oglui_fixture, the_status_bar_texts_go_to_their_fields_and_the_slider_keeps_its_default) {
  status_bar bar("status", 3);
  bar.set_status_text("Saving");
  bar.set_info_text("3 cues");
  bar.set_clock_text("12:00");
  EXPECT_EQ(bar.get_field_1()->get_label(), "Saving");
  EXPECT_EQ(bar.get_field_2()->get_label(), "3 cues");
  EXPECT_EQ(bar.get_field_3()->get_label(), "12:00");
  slider s("Gain", 2, 0.5, 0.0, 1.0);
  s.set_default_value(0.75);
  EXPECT_DOUBLE_EQ(s.get_default_value(), 0.75);
  EXPECT_DOUBLE_EQ(s.get_value(), 0.5) << "only stored";
}

}  // namespace
}  // namespace oxel::oglui
