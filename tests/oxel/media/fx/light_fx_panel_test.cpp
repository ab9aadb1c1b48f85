/*
 * Checks how an effect's parameters become widgets in a panel and how values travel between the
 * two. Parameters are added to a probe effect, build_panel lays them out in one or two columns,
 * refresh_panel carries parameter values to the widgets, and on_panel_event carries widget events
 * back. Everything is tied together by ids: a widget's id is the effect's base plus the
 * parameter's id, so the tests find widgets and address events by that sum. The fixture supplies
 * the effect, an empty panel and a reset of the interface singleton.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fx_test_support.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"

namespace oxel::media::fx {
namespace {

using test::probe_fx;
namespace kind = fx_parameter_type;

// Parameter 3 gets widget 1003, and the two columns are widgets 1090 and 1091. Parameter ids used
// here must stay clear of 90 and 91, and of 50, which stands for an unknown id.
constexpr int base = 1000;

class light_fx_panel : public ::testing::Test {
 protected:
  void SetUp() override {
    singleton<oglui::oglui_interface>::destroy_instance();
    // Comes before any build_panel call, because the widget ids are computed from this base.
    fx.set_ui_id_base(base);
  }
  void TearDown() override { singleton<oglui::oglui_interface>::destroy_instance(); }

  // The ids of the items in the column widget of that id, in order; none: {-1}.
  std::vector<int> column(int id) {
    // dynamic_cast passes a null pointer through, so a missing item and one that is no container
    // both give {-1}. A column that exists but is empty gives {}, and the tests rely on that
    // difference.
    auto* c = dynamic_cast<oglui::container*>(panel.find_item(id, oglui::type_widget));
    if (c == nullptr) return {-1};
    std::vector<int> ids;
    for (const oglui::item* it : c->get_items()) ids.push_back(it->get_id());
    return ids;
  }
  // Ids start at 1 and the values are 0.1, 0.2 and so on, which stays within the 0 to 1 range for
  // up to ten sliders.
  void add_sliders(int count) {
    for (int id = 1; id <= count; ++id)
      fx.add_parameter(fx_parameter("p" + std::to_string(id), id, kind::slider, 0.1 * id, 0.0, 1.0, 0.0, ""));
  }

  probe_fx fx;
  oglui::widget panel{"panel", 1, true, false, true};
};

TEST_F(light_fx_panel, parameters_fill_the_left_column_up_to_half_then_the_right) {
  add_sliders(5);
  // The flag asks for a single column: false gives two, true gives one.
  fx.build_panel(panel, false);
  EXPECT_EQ(panel.get_items().size(), 2u);
  // The splits tested in this file fit n / 2 + 1 on the left, in whole numbers: 5 gives 3 and 2, 4
  // gives 3 and 1, 1 gives 1 and 0.
  EXPECT_EQ(column(base + 90), (std::vector<int>{base + 1, base + 2, base + 3}));
  EXPECT_EQ(column(base + 91), (std::vector<int>{base + 4, base + 5}));

  // Building again replaces what the panel held.
  fx.build_panel(panel, true);
  // In single-column mode the second column is left out altogether, not added empty.
  EXPECT_EQ(panel.get_items().size(), 1u);
  EXPECT_EQ(column(base + 90), (std::vector<int>{base + 1, base + 2, base + 3, base + 4, base + 5}));
  EXPECT_EQ(column(base + 91), (std::vector<int>{-1}));
}

TEST_F(light_fx_panel, one_parameter_leaves_the_right_column_empty) {
  add_sliders(1);
  fx.build_panel(panel, false);
  EXPECT_EQ(column(base + 90), (std::vector<int>{base + 1}));
  // Empty, not {-1}: with two columns asked for, the right one is made even when nothing goes into
  // it.
  EXPECT_EQ(column(base + 91), (std::vector<int>{}));
}

TEST_F(light_fx_panel, each_kind_gets_its_widget_and_time_gets_none) {
  fx.add_parameter(fx_parameter("on", 1, kind::toggle, 1.0, 0, 1, 0, "switch it"));
  // A combo's value is the id of the chosen entry, not its position: 5.0 selects "b", which is at
  // position 1.
  fx_parameter mode("mode", 2, kind::combo, 5.0, 0, 1, 0, "");
  mode.add_item("a", 0);
  mode.add_item("b", 5);
  fx.add_parameter(mode);
  fx.add_parameter(fx_parameter("Date", 3, kind::text, 0, 0, 1, 0, ""));
  fx.add_parameter(fx_parameter("Edge Parameters", 4, kind::label, 0, 0, 1, 0, ""));
  fx.add_parameter(fx_parameter("go", 5, kind::button, 0, 0, 1, 0, ""));
  fx.add_parameter(fx_parameter("clock", 6, kind::time_ms, 0, 0, 1, 0, ""));
  fx.build_panel(panel, true);
  // The clock, id 6, is missing from the list and leaves no gap or placeholder.
  EXPECT_EQ(column(base + 90), (std::vector<int>{base + 1, base + 2, base + 3, base + 4, base + 5}));
  auto* on = dynamic_cast<oglui::toggle*>(panel.find_item(base + 1, oglui::type_toggle));
  ASSERT_NE(on, nullptr);
  EXPECT_TRUE(on->get_value());
  EXPECT_EQ(on->get_tooltip(), "switch it");
  auto* list = dynamic_cast<oglui::combo*>(panel.find_item(base + 2, oglui::type_combo));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->get_item_count(), 2);
  EXPECT_EQ(list->get_selected_id(), 5);
  auto* date = dynamic_cast<oglui::label*>(panel.find_item(base + 3, oglui::type_label));
  ASSERT_NE(date, nullptr);
  // A text parameter is shown as a label, which starts out with the parameter's name.
  EXPECT_EQ(date->get_label(), "Date");
  EXPECT_NE(panel.find_item(base + 5, oglui::type_button), nullptr);
}

TEST_F(light_fx_panel, refresh_writes_values_and_rebuilds_changed_combo_entries) {
  add_sliders(1);
  fx.add_parameter(fx_parameter("Readout", 2, kind::label, 0, 0, 1, 0, ""));
  fx_parameter device("device", 3, kind::combo, 0.0, 0, 1, 0, "");
  device.add_item("first", 0);
  fx.add_parameter(device);
  fx.build_panel(panel, false);

  fx.set_parameter_value(1, 0.75, false);
  // A label shows its name until a string is set; after the refresh this text replaces "Readout".
  fx.set_parameter_string(2, "No action in progress", false);
  (*fx.get_parameters())[2].add_item("second", 7);
  fx.set_parameter_value(3, 7.0, false);
  // The combo was built with one entry and its parameter now has two. The widget's entries have to
  // be rebuilt for id 7 to be selectable at all.
  fx.refresh_panel(panel);
  EXPECT_DOUBLE_EQ(panel.get_slider_value(base + 1), 0.75);
  auto* readout = dynamic_cast<oglui::label*>(panel.find_item(base + 2, oglui::type_label));
  ASSERT_NE(readout, nullptr);
  EXPECT_EQ(readout->get_label(), "No action in progress");
  auto* list = dynamic_cast<oglui::combo*>(panel.find_item(base + 3, oglui::type_combo));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->get_item_count(), 2);
  EXPECT_EQ(list->get_selected_name(), "second");
}

TEST_F(light_fx_panel, events_carry_values_between_widgets_and_parameters) {
  add_sliders(1);
  fx.add_parameter(fx_parameter("on", 2, kind::toggle, 0.0, 0, 1, 0, ""));
  fx.add_parameter(fx_parameter("go", 3, kind::button, 0, 0, 1, 0, ""));
  std::vector<fx_parameter*> changed;

  // The third argument's type matters: a double travels in d_value and a bool in b_value.
  oglui::event moved(4, base + 1, 0.6);
  EXPECT_TRUE(fx.on_panel_event(moved, changed));
  // An exact comparison is fine because the value is handed over without any arithmetic.
  EXPECT_EQ(fx.get_parameter(1).value, 0.6);
  oglui::event flipped(4, base + 2, true);
  EXPECT_TRUE(fx.on_panel_event(flipped, changed));
  // The toggle's true is stored as 1.0, since parameters hold numbers.
  EXPECT_EQ(fx.get_parameter(2).value, 1.0);
  oglui::event pressed(4, base + 3, 0.0);
  EXPECT_TRUE(fx.on_panel_event(pressed, changed));
  EXPECT_EQ(fx.pressed, (std::vector<int>{3}));
  // One apply for each of the three events so far, the button press included.
  EXPECT_EQ(fx.apply_calls, 3);
  // The list is appended to and not cleared by the call, so it grows over successive events.
  ASSERT_EQ(changed.size(), 3u);
  EXPECT_EQ(changed[0]->id, 1);

  // Event type 31 asks for the parameter's value.
  oglui::event asked(4, base + 1, 0.0);
  asked.event_type = 31;
  EXPECT_TRUE(fx.on_panel_event(asked, changed));
  // The answer is written into the event itself, replacing the 0.0 it came with. The next check
  // makes sure that this 0.0 was not taken as a new value.
  EXPECT_EQ(asked.d_value, 0.6);
  EXPECT_EQ(fx.get_parameter(1).value, 0.6);

  oglui::event stray(4, base + 50, 1.0);
  EXPECT_FALSE(fx.on_panel_event(stray, changed));
  // Four because the value query also added its parameter; the stray event added nothing.
  EXPECT_EQ(changed.size(), 4u);
}

TEST_F(light_fx_panel, four_parameters_split_three_and_one_and_single_column_keeps_them_together) {
  // Ids start at 0 here, so the first widget's id is the base itself.
  fx.add_parameter(fx_parameter("a", 0, kind::slider, 0, 0, 1, 0, ""));
  fx.add_parameter(fx_parameter("b", 1, kind::slider, 0, 0, 1, 0, ""));
  fx.add_parameter(fx_parameter("c", 2, kind::slider, 0, 0, 1, 0, ""));
  fx.add_parameter(fx_parameter("d", 3, kind::slider, 0, 0, 1, 0, ""));
  fx.build_panel(panel, false);
  EXPECT_EQ(column(base + 90), (std::vector<int>{base, base + 1, base + 2}));
  EXPECT_EQ(column(base + 91), (std::vector<int>{base + 3}));
  fx.build_panel(panel, true);
  EXPECT_EQ(column(base + 90), (std::vector<int>{base, base + 1, base + 2, base + 3}));
  EXPECT_EQ(panel.get_items().size(), 1u) << "the second column is not added";
}

TEST_F(light_fx_panel, values_are_taken_as_they_come_and_a_grown_combo_keeps_its_selection) {
  fx.add_parameter(fx_parameter("soft", 1, kind::toggle, 0.3, 0, 1, 0, ""));
  fx.add_parameter(fx_parameter("level", 2, kind::slider, 0.5, 0, 1, 0, ""));
  fx_parameter source("source", 3, kind::combo, 9.0, 0, 1, 0, "");
  source.add_item("camera", 4);
  source.add_item("screen", 9);
  fx.add_parameter(source);
  fx.add_parameter(fx_parameter("reset", 4, kind::button, 0, 0, 1, 0, ""));
  fx.build_panel(panel, false);
  auto* soft = dynamic_cast<oglui::toggle*>(panel.find_item(base + 1, oglui::type_toggle));
  ASSERT_NE(soft, nullptr);
  EXPECT_FALSE(soft->get_value()) << "0.3 is built unchecked";
  std::vector<fx_parameter*> changed;
  oglui::event query(4, base + 1, 0.0);
  query.event_type = 31;
  EXPECT_TRUE(fx.on_panel_event(query, changed));
  // The two rules differ: 0.3 is too low to build the toggle checked, yet any value above 0
  // answers a query as true.
  EXPECT_TRUE(query.b_value) << "while a value query answers above 0";

  oglui::event beyond(4, base + 2, 2.5);
  EXPECT_TRUE(fx.on_panel_event(beyond, changed));
  EXPECT_EQ(fx.get_parameter(2).value, 2.5) << "no clamping to the slider's range";

  // A third entry before the selected one: rebuilt, still selecting id 9.
  auto& entries = (*fx.get_parameters())[2].combo_items;
  // Putting the entry in front moves "screen" from position 1 to 2. A selection kept by position
  // would now land on "camera", so the checks below show that it is kept by id.
  entries.insert(entries.begin(), combo_item("file", 1));
  fx.refresh_panel(panel);
  auto* list = dynamic_cast<oglui::combo*>(panel.find_item(base + 3, oglui::type_combo));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->get_item_count(), 3);
  EXPECT_EQ(list->get_item(0)->name, "file");
  EXPECT_EQ(list->get_selected_id(), 9);
  EXPECT_EQ(list->get_selected_name(), "screen");

  // The query and the slider event left two entries behind; without clearing, the size check below
  // would see three.
  changed.clear();
  oglui::event press(4, base + 4, 0.0);
  EXPECT_TRUE(fx.on_panel_event(press, changed));
  EXPECT_EQ(fx.pressed, (std::vector<int>{4})) << "on_button once";
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0]->name, "reset");
}

}  // namespace
}  // namespace oxel::media::fx
