// The mapping panel and its tables: the items it numbers from its container,
// the filters, the rows' controls, the presets column's commands and what the
// tables' controls change.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/mapping/mappable_object.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/singleton.h"
#include "platform/window/virtual_keys.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"

namespace {

using oxel::mapping::mapping_data;
using oxel::mapping::mapping_manager;
namespace ui_ns = oxel::oglui;

// Id of the panel's container. The panel's items are numbered from it, so item 29 has the id
// 10500030.
constexpr int base = 10500001;

// A source whose events carry one "Channel" parameter.
class channel_source : public oxel::mappable_object {
 public:
  // Making a source is enough to have its name offered as a device type: the first test finds one
  // entry in the type filter before it makes any source and three after making two.
  explicit channel_source(std::string name) : name_(std::move(name)) {}
  std::string get_name() const override { return name_; }
  // The event a mapping receives when its row is switched to this device. The edit test relies on
  // the channel being 0 here to see that the old channel is not carried over.
  oxel::mapping::external_event_data get_default_external_event() const override {
    oxel::mapping::external_event_data e;
    e.max_value = e.rescale_max = 1.0;
    e.add_parameter(std::make_shared<oxel::auto_parameter_int>("Channel", 0, 0, 0, 0, 511));
    return e;
  }

 private:
  std::string name_;
};

// Builds a mapping without adding it, so that a test can still change fields such as the external
// range first.
mapping_data make_mapping(const std::string& device, const std::string& name, int channel, const std::string& sid,
                          int item_type = ui_ns::type_slider) {
  mapping_data m;
  m.external_device_type = device;
  m.local_event.name = name;
  // Different channels give different local items, for example 405 for channel 5 and 406 for
  // channel 6. Two mappings of one item need the id set by hand.
  m.local_event.id = 400 + channel;
  m.local_event.string_id = sid;
  m.local_event.item_type = item_type;
  // The upper end is 1 for a toggle and 100 for other items. The row test reads the toggle's 1
  // back from its range slider.
  m.local_event.max_value = m.local_event.rescale_max = item_type == ui_ns::type_toggle ? 1.0 : 100.0;
  m.external_event.max_value = m.external_event.rescale_max = 1.0;
  m.external_event.add_parameter(std::make_shared<oxel::auto_parameter_int>("Channel", 0, channel, 0, 0, 511));
  return m;
}

class mapping_panel : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both singletons go before anything is set up, so no mapping, preset or widget of an earlier
    // test remains. The next get_instance() makes new ones.
    oxel::singleton<mapping_manager>::destroy_instance();
    oxel::singleton<ui_ns::oglui_interface>::destroy_instance();
    ui().set_surface_size(1600, 900);
    // Events raised inside the toolkit reach the manager both as a local event, from which
    // learning takes its item, and as a command for its own panel. The tests that press real keys
    // need this route; send() goes round it.
    ui().set_event_callback([](ui_ns::event& e) {
      manager().on_local_event(e);
      manager().on_oglui_event(e);
      return true;
    });
    holder_ = new ui_ns::widget("Mapping Manager", base, true, true, false);
    ui().add_container(holder_);
  }
  void TearDown() override {
    oxel::singleton<mapping_manager>::destroy_instance();
    oxel::singleton<ui_ns::oglui_interface>::destroy_instance();
  }
  static mapping_manager& manager() { return *oxel::singleton<mapping_manager>::get_instance(); }
  static ui_ns::oglui_interface& ui() { return ui_ns::test::ui(); }
  void build() { manager().build_oglui(holder_); }
  // Gives null when the item is missing or is not a T, so a test that goes on to use the pointer
  // without a check relies on the item having been built.
  template <typename T>
  static T* panel_item(int n, int type) {
    return dynamic_cast<T*>(ui().get_item(base + n, type));
  }
  // The event is taken by value: adding the base changes the copy alone, and a test can send the
  // same event again. Ids at or above the base pass unchanged. The manager is called directly, so
  // an open modal box does not hold these events back.
  static bool send(ui_ns::event e) {
    if (e.id < base) e.id += base;
    return manager().on_oglui_event(e);
  }
  // The tables the editor shows, in order.
  static std::vector<ui_ns::widget*> tables() {
    // Stays empty as long as the panel has not been built, since the holder is then not found.
    std::vector<ui_ns::widget*> found;
    if (auto* holder = panel_item<ui_ns::widget>(mapping_manager::panel_tables, ui_ns::type_widget))
      for (ui_ns::item* it : holder->get_items()) found.push_back(dynamic_cast<ui_ns::widget*>(it));
    return found;
  }
  // The names a table lists, in row order.
  static std::vector<std::string> names(ui_ns::widget* table) {
    std::vector<std::string> shown;
    if (auto* list = ui_ns::find_typed_item<ui_ns::list>(table, base + mapping_manager::panel_names, ui_ns::type_list))
      for (ui_ns::list_item* row : list->get_list_items()) shown.push_back(row->get_label());
    return shown;
  }
  // The items of one id in a table row.
  static std::vector<ui_ns::item*> row_items(ui_ns::widget* table, int n, const std::string& sid) {
    // The type 0 puts no limit on the kind of item, so sliders, combos and toggles are all found
    // this way. The string id tells the rows apart, because the same item id is used in every row:
    // it holds the preset id, a blank and the mapping id.
    std::vector<ui_ns::item*> found;
    for (ui_ns::item* it : table->find_items(base + n, 0))
      if (it->get_string_id() == sid) found.push_back(it);
    return found;
  }

  ui_ns::widget* holder_ = nullptr;
};

}  // namespace

TEST_F(mapping_panel, the_panel_numbers_its_items_from_its_container_and_binds_its_keys) {
  {
    // The first build has to come before any source exists; the sources made below would add their
    // names to the filter.
    build();
    auto* types = panel_item<ui_ns::combo>(mapping_manager::panel_type_filter, ui_ns::type_combo);
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->get_item_count(), 1) << "no source registered: only All";
    EXPECT_EQ(types->get_selected_name(), "All");
  }
  const channel_source midi("MIDI"), desk("Art-Net");
  build();
  EXPECT_EQ(manager().get_base_id(), base);
  // The numbers are written out instead of using the manager's constants, so that a renumbered
  // item fails here.
  const struct {
    int n;
    int type;
  } expected[] = {{1, ui_ns::type_widget},  {2, ui_ns::type_widget},  {3, ui_ns::type_button},
                  {5, ui_ns::type_button},  {10, ui_ns::type_toggle}, {11, ui_ns::type_list},
                  {12, ui_ns::type_toggle}, {13, ui_ns::type_button}, {26, ui_ns::type_widget},
                  {27, ui_ns::type_widget}, {28, ui_ns::type_combo},  {29, ui_ns::type_combo},
                  {30, ui_ns::type_label},  {31, ui_ns::type_button}, {32, ui_ns::type_toggle}};
  for (const auto& e : expected) EXPECT_NE(ui().get_item(base + e.n, e.type), nullptr) << "base + " << e.n;
  auto* types = panel_item<ui_ns::combo>(mapping_manager::panel_type_filter, ui_ns::type_combo);
  ASSERT_EQ(types->get_item_count(), 3);
  EXPECT_EQ(types->get_item(1)->name, "MIDI");
  // The entry's id equals its place in the list, with "All" in front: MIDI is 1 and Art-Net is 2.
  EXPECT_EQ(types->get_item(2)->id, 2);
  auto* scopes = panel_item<ui_ns::combo>(mapping_manager::panel_scope_filter, ui_ns::type_combo);
  ASSERT_EQ(scopes->get_item_count(), 4);
  EXPECT_EQ(scopes->get_item(2)->name, "Sub Sequence");
  EXPECT_EQ(panel_item<ui_ns::toggle>(10, ui_ns::type_toggle)->get_label(), "Global Mappings");
  // The toggle is on because no other preset is current yet.
  EXPECT_TRUE(panel_item<ui_ns::toggle>(10, ui_ns::type_toggle)->get_value());

  const auto menu = panel_item<ui_ns::toggle>(10, ui_ns::type_toggle)->get_contextual_menu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->get_items_widget()->get_item_count(), 1);
  EXPECT_EQ(menu->get_items_widget()->get_item_at_index(0)->get_label(), "Export preset");
  EXPECT_EQ(menu->get_items_widget()->get_item_at_index(0)->get_id(), base + 6);

  // A second build keeps one binding each: Ctrl with either "+" makes a preset, Ctrl+F searches.
  build();
  // The bindings are kept under the container's id. This was the third build, and a build that
  // added to the old bindings would leave more than three here.
  const auto& bindings = ui().get_item_key_shortcuts()[base];
  ASSERT_EQ(bindings.size(), 3u);
  const struct {
    int key;
    int target;
  } keys[] = {{187, base + 3}, {107, base + 3}, {'F', base + 45}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(bindings[i].key, keys[i].key);
    EXPECT_TRUE(bindings[i].ctrl);
    EXPECT_EQ(bindings[i].target_id, keys[i].target);
    EXPECT_EQ(bindings[i].group, "I/O Mapping");
  }
}

TEST_F(mapping_panel, the_filters_decide_the_rows_and_the_title_counts_them) {
  const channel_source desk("Art-Net"), midi("MIDI");
  mapping_manager& m = manager();
  // The three mappings are chosen so that each filter picks a different set: "12" is the channel
  // of the first and part of the name of the third, and clip 1 must not be taken for clip 12.
  m.add_mapping(make_mapping("Art-Net", "Opacity", 12, "</sid> 1 </ssid> 2 </cid> 12 "));
  m.add_mapping(make_mapping("Art-Net", "Speed", 3, "</sid> 1 </ssid> 2 </cid> 1 "));
  m.add_mapping(make_mapping("MIDI", "Level 12", 5, "</sid> 4 "));
  // The scope filter compares each mapping with these three ids. Without them, "this sequence" or
  // "this clip" would have nothing to refer to.
  m.set_scope_sequence_id(1);
  m.set_scope_sub_sequence_id(2);
  m.set_scope_container_id(1);
  build();
  struct filter_case {
    const char* name;
    int n;  // the filter's control
    ui_ns::event e;
    std::vector<std::string> shown;
  };
  // The search field reports its text as a rename, while the combos report a changed selection, so
  // the event type depends on the control.
  const auto with_text = [](int n, const std::string& text) {
    ui_ns::event e;
    e.id = n;
    e.event_type = n == mapping_manager::panel_search ? ui_ns::event_type::rename : ui_ns::event_type::selection_changed;
    e.s_value = text;
    return e;
  };
  ui_ns::event clip_scope(ui_ns::type_combo, mapping_manager::panel_scope_filter, 3);
  ui_ns::event sequence_scope(ui_ns::type_combo, mapping_manager::panel_scope_filter, 1);
  ui_ns::event active_only(ui_ns::type_toggle, mapping_manager::panel_active_only, true);
  // Every word of a search has to be found, but not all in one text, and case does not matter.
  // "ART 12" keeps Opacity through its device and its channel. Speed has the device but no 12, and
  // "Level 12" has the 12 but belongs to MIDI.
  const std::vector<filter_case> cases = {
      {"type", 29, with_text(29, "MIDI"), {"Level 12"}},
      {"two words, each in one of the texts", 30, with_text(30, "ART 12"), {"Opacity"}},
      {"one word only in a name", 30, with_text(30, "level"), {"Level 12"}},
      {"clip 1 of sub-sequence 2 of sequence 1", 28, clip_scope, {"Speed"}},
      {"sequence 1", 28, sequence_scope, {"Opacity", "Speed"}},
  };
  // Each case ends with a reset, so that the filters do not add up from one case to the next. The
  // reset itself is checked by all three rows coming back.
  for (const filter_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(send(c.e));
    ASSERT_EQ(tables().size(), 1u);
    EXPECT_EQ(names(tables()[0]), c.shown);
    // The title counts the rows shown, not the mappings the preset holds.
    EXPECT_EQ(tables()[0]->get_label(), "Global Mappings (" + std::to_string(c.shown.size()) + " mappings)");
    send(ui_ns::event(ui_ns::type_button, mapping_manager::panel_reset_filters));
    EXPECT_EQ(names(tables()[0]).size(), 3u);
  }
  EXPECT_EQ(m.get_search_filter(), "");

  // An inactive mapping is left out with "Active Only"; the reset shows it again everywhere.
  m.get_global_preset().mappings["Art-Net"][1].active = false;
  send(active_only);
  EXPECT_EQ(names(tables()[0]), (std::vector<std::string>{"Opacity", "Level 12"}));
  // "Active Only" is still on, so two filters apply together. The text is kept in lower case,
  // which is what lets it match regardless of case.
  send(with_text(30, "O"));
  EXPECT_EQ(m.get_search_filter(), "o");
  EXPECT_EQ(names(tables()[0]), (std::vector<std::string>{"Opacity"}));
  send(ui_ns::event(ui_ns::type_button, mapping_manager::panel_reset_filters));
  // The reset has to clear the manager's filters and the controls that show them. If one of the
  // two were left behind, the bar would show a filter that is not applied, or the other way round.
  EXPECT_FALSE(m.is_active_only());
  EXPECT_EQ(m.get_type_filter(), "All");
  EXPECT_EQ(m.get_scope_filter(), 0);
  EXPECT_FALSE(panel_item<ui_ns::toggle>(mapping_manager::panel_active_only, ui_ns::type_toggle)->get_value());
  EXPECT_EQ(panel_item<ui_ns::label>(mapping_manager::panel_search, ui_ns::type_label)->get_label(), "");
  EXPECT_EQ(panel_item<ui_ns::combo>(mapping_manager::panel_type_filter, ui_ns::type_combo)->get_selected_name(), "All");
  EXPECT_EQ(panel_item<ui_ns::combo>(mapping_manager::panel_scope_filter, ui_ns::type_combo)->get_selected_id(), 0);

  // A type no longer registered still filters by its name; learning shows
  // every mapping and disables the filter bar; another station's event of
  // the learning toggle only shows the state here.
  send(with_text(29, "Gone"));
  // The name is kept although the combo has no such entry. None of the mappings belongs to it, so
  // the table is empty.
  EXPECT_TRUE(names(tables()[0]).empty());
  auto* bar = panel_item<ui_ns::widget>(mapping_manager::panel_filter_bar, ui_ns::type_widget);
  auto* learning = panel_item<ui_ns::toggle>(mapping_manager::panel_learning, ui_ns::type_toggle);
  send(ui_ns::event(ui_ns::type_toggle, mapping_manager::panel_learning, true));
  EXPECT_TRUE(m.is_learning());
  // Learning passes over the type filter without clearing it, as the last check of this test
  // confirms.
  EXPECT_EQ(names(tables()[0]).size(), 3u);
  EXPECT_FALSE(bar->is_enabled());
  ui_ns::event remote(ui_ns::type_toggle, mapping_manager::panel_learning, false);
  remote.network_event = true;
  // Puts the toggle into the state of the remote event. The manager must ignore the event and also
  // set the toggle back to its own state, otherwise the panel would show learning as off while it
  // is on.
  learning->set_value(false);
  send(remote);
  EXPECT_TRUE(m.is_learning());
  EXPECT_TRUE(learning->get_value());
  send(ui_ns::event(ui_ns::type_toggle, mapping_manager::panel_learning, false));
  EXPECT_FALSE(m.is_learning());
  EXPECT_FALSE(learning->get_value());
  EXPECT_TRUE(bar->is_enabled());
  EXPECT_TRUE(names(tables()[0]).empty()) << "the type filter applies again";
}

TEST_F(mapping_panel, a_rows_controls_follow_its_local_item_and_its_device) {
  const channel_source desk("Art-Net");
  mapping_manager& m = manager();
  mapping_data button = make_mapping("Art-Net", "Go", 1, "", ui_ns::type_button);
  mapping_data toggle = make_mapping("Art-Net", "Loop", 2, "</cid> 4 ", ui_ns::type_toggle);
  mapping_data orphan = make_mapping("Gone", "Fade", 3, "");
  // The external minimum is left as it is and the maximum is set equal to it, so there is no range
  // to adjust.
  orphan.external_event.max_value = 0.0;
  const int go = m.add_mapping(button), loop = m.add_mapping(toggle), fade = m.add_mapping(orphan);
  // Creating a preset does not by itself give it a table; it is made current here so that the
  // editor shows it next to the global one.
  const std::int32_t current = m.create_preset();
  m.set_current_preset_id(current);
  build();
  ASSERT_EQ(tables().size(), 2u) << "the global preset, then the current one";
  EXPECT_EQ(tables()[1]->get_label(), "I/O preset 1 (0 mappings)");
  ui_ns::widget* table = tables()[0];
  // The global preset has the id 0, so the row of mapping 1 is "0 1".
  const auto row = [](int id) { return "0 " + std::to_string(id); };

  EXPECT_TRUE(row_items(table, mapping_manager::panel_local_min, row(go)).empty()) << "a button has empty cells";
  const auto loop_min = row_items(table, mapping_manager::panel_local_min, row(loop));
  ASSERT_EQ(loop_min.size(), 1u);
  const auto* slider = dynamic_cast<ui_ns::slider*>(loop_min[0]);
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->get_min_value(), 0.0);
  // The range is that of the toggle itself, 0 to 1, as set by make_mapping.
  EXPECT_EQ(slider->get_max_value(), 1.0);
  EXPECT_EQ(row_items(table, mapping_manager::panel_local_max, row(loop)).size(), 1u);
  // A dynamic mapping is switched on and off with its clip, so the choice is offered only where
  // the string id names one: the toggle's does, the button's is empty.
  EXPECT_FALSE(row_items(table, mapping_manager::panel_dynamic, row(go))[0]->is_enabled()) << "no clip token";
  EXPECT_TRUE(row_items(table, mapping_manager::panel_dynamic, row(loop))[0]->is_enabled());
  EXPECT_EQ(row_items(table, mapping_manager::panel_external_max, row(loop)).size(), 1u);
  EXPECT_TRUE(row_items(table, mapping_manager::panel_external_max, row(fade)).empty()) << "min equals max";

  const auto* desk_type = dynamic_cast<ui_ns::combo*>(row_items(table, mapping_manager::panel_device_type, row(go))[0]);
  ASSERT_NE(desk_type, nullptr);
  EXPECT_EQ(desk_type->get_selected_name(), "Art-Net");
  EXPECT_EQ(desk_type->get_foreground_colors(), ui_ns::color4(0.1882, 0.3608, 0.9412, 1.0));
  const auto* gone_type = dynamic_cast<ui_ns::combo*>(row_items(table, mapping_manager::panel_device_type, row(fade))[0]);
  EXPECT_EQ(gone_type->get_selected_name(), "No Type");
  // Showing "No Type" must not change the data. If building the table moved the mapping, its
  // device would be lost before the source is registered again.
  EXPECT_EQ(m.get_device_mappings("Gone").size(), 1u) << "the mapping keeps its device";
  const auto* mode = dynamic_cast<ui_ns::combo*>(row_items(table, mapping_manager::panel_mapping_mode, row(go))[0]);
  ASSERT_EQ(mode->get_item_count(), 4);
  EXPECT_EQ(mode->get_item(3)->name, "Relative Trigger");
  // The parameter's editor, numbered from base + 33, carries the row.
  EXPECT_EQ(row_items(table, mapping_manager::panel_parameters, row(go)).size(), 1u);
}

TEST_F(mapping_panel, device_colours_are_chosen_by_the_exact_name) {
  // The comparison is case-sensitive: "MIDI" has a colour of its own, while "midi" gets the same
  // grey as an empty name.
  const struct {
    const char* device;
    ui_ns::color4 colour;
  } cases[] = {{"Audio Analysis", {0.149, 0.3098, 0.0255, 1.0}}, {"Kalvex", {0.7412, 0.0, 0.0627, 1.0}},
               {"MIDI", {0.4392, 0.2353, 0.0784, 1.0}},          {"Art-Net", {0.1882, 0.3608, 0.9412, 1.0}},
               {"Keyboard", {0.1373, 0.0, 0.7412, 1.0}},         {"Network Protocol", {0.498, 0.2745, 0.4196, 1.0}},
               {"midi", {0.4, 0.4, 0.4, 1.0}},                   {"", {0.4, 0.4, 0.4, 1.0}}};
  for (const auto& c : cases) EXPECT_EQ(mapping_manager::get_device_colour(c.device), c.colour) << c.device;
}

TEST_F(mapping_panel, the_presets_column_makes_copies_switches_and_deletes_presets) {
  const channel_source desk("Art-Net");
  mapping_manager& m = manager();
  m.add_mapping(make_mapping("Art-Net", "Opacity", 5, ""));
  build();
  auto* presets = panel_item<ui_ns::list>(mapping_manager::panel_preset_list, ui_ns::type_list);
  ASSERT_NE(presets, nullptr);
  // Ctrl and the keypad's "+" on the panel.
  {
    platform::os::modifier_state ctrl;
    ctrl.control = true;
    const ui_ns::test::held_keys keys(ctrl);
    ui().on_key(platform::window::vk::add, 1);
    ui().on_key(platform::window::vk::add, 3);
  }
  // The two key events make one preset, not two.
  ASSERT_EQ(m.get_presets().size(), 1u);
  // Preset ids start at 1, because 0 stands for the global preset.
  EXPECT_EQ(m.get_current_preset_id(), 1);
  ASSERT_EQ(presets->get_row_count(), 1);
  EXPECT_EQ(presets->get_list_item(0)->get_label(), "I/O preset 1");
  EXPECT_EQ(presets->get_selected_index(), 0);
  // The global toggle and the list act as one choice: when a preset in the list is current, the
  // toggle is off.
  EXPECT_FALSE(panel_item<ui_ns::toggle>(10, ui_ns::type_toggle)->get_value());

  send(ui_ns::event(ui_ns::type_menu_button, mapping_manager::panel_duplicate_preset));
  ASSERT_EQ(m.get_presets().size(), 2u);
  EXPECT_EQ(m.get_presets()[1].name, "copy of I/O preset 1");
  // The copy becomes current, not the preset it was made from.
  EXPECT_EQ(m.get_current_preset_id(), 2);
  ASSERT_EQ(presets->get_row_count(), 2);
  EXPECT_EQ(presets->get_selected_index(), 1);

  // Row 0 is renamed while the preset of row 1 is current, so the row must come from the event and
  // not from the current preset.
  ui_ns::event rename(ui_ns::type_list, mapping_manager::panel_preset_list, 0);
  rename.event_type = ui_ns::event_type::rename;
  rename.s_value = "Stage";
  send(rename);
  EXPECT_EQ(m.get_presets()[0].name, "Stage");
  EXPECT_EQ(presets->get_list_item(0)->get_label(), "Stage");
  ui_ns::event select(ui_ns::type_list, mapping_manager::panel_preset_list, 0);
  select.event_type = ui_ns::event_type::selection_changed;
  send(select);
  EXPECT_EQ(m.get_current_preset_id(), 1);
  EXPECT_EQ(tables().size(), 2u);

  // "Overwrite global preset": the global one takes the current one's (no) mappings and becomes current.
  send(ui_ns::event(ui_ns::type_menu_button, mapping_manager::panel_overwrite_global));
  EXPECT_EQ(m.get_mapping_count(), 0u);
  EXPECT_EQ(m.get_current_preset_id(), 0);
  EXPECT_TRUE(panel_item<ui_ns::toggle>(10, ui_ns::type_toggle)->get_value());
  // The global preset has no row in this list, so -1, no selection, is the state that goes with
  // it.
  EXPECT_EQ(presets->get_selected_index(), -1);

  // The Delete key asks; "Delete" removes the current preset and the next one becomes current.
  send(select);
  ui_ns::event del(ui_ns::type_list, mapping_manager::panel_preset_list, 0);
  del.event_type = ui_ns::event_type::shortcut_key;
  send(del);
  // The key alone deletes nothing; it opens one modal box.
  ASSERT_EQ(ui().get_modal_containers().size(), 1u);
  const auto* question = ui().get_modal_containers()[0];
  EXPECT_EQ(question->get_label(), "Confirmation Box");
  // The answer of the box comes back as another event of the same list, this time with the type
  // delete_selection and the value 1.
  del.event_type = ui_ns::event_type::delete_selection;
  del.i_value = 1;
  send(del);
  ASSERT_EQ(m.get_presets().size(), 1u);
  EXPECT_EQ(m.get_presets()[0].name, "copy of I/O preset 1");
  // Ids are not renumbered: the remaining preset keeps its id 2 although it now stands in row 0.
  EXPECT_EQ(m.get_current_preset_id(), 2);
  send(del);
  EXPECT_TRUE(m.get_presets().empty());
  // With no preset left to move on to, the global one becomes current.
  EXPECT_EQ(m.get_current_preset_id(), 0);
  EXPECT_EQ(presets->get_row_count(), 0);
}

TEST_F(mapping_panel, export_writes_the_current_preset_or_from_the_global_toggle_the_global_one) {
  const channel_source desk("Art-Net");
  mapping_manager& m = manager();
  m.add_mapping(make_mapping("Art-Net", "Opacity", 5, ""));
  // The preset is current but empty, while the global one holds a mapping. This is what tells the
  // two exports apart.
  m.set_current_preset_id(m.create_preset());
  build();
  // The process id keeps test runs that happen at the same time out of each other's folder.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("mapping_panel_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  ui_ns::event from_global(ui_ns::type_menu_button, mapping_manager::panel_export_preset);
  // The caller names the item whose menu was opened. The global toggle selects the global preset
  // here, even though preset 1 is the current one.
  from_global.caller_id = base + mapping_manager::panel_global_toggle;
  send(from_global);
  ASSERT_EQ(ui().get_modal_containers().size(), 1u) << "the toolkit's file dialog";
  // A file that cannot be opened gives an empty text, which the check on the name then reports.
  const auto read = [](const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // The file dialog answers with a different result id for each kind of export, so the choice made
  // when the dialog was opened is carried by the id.
  const struct {
    int result;
    const char* file;
    const char* name;
  } cases[] = {{mapping_manager::panel_export_global_chosen, "global", "Global Mappings"},
               {mapping_manager::panel_export_chosen, "current", "I/O preset 1"}};
  for (const auto& c : cases) {
    ui_ns::event chosen(0, c.result, true);
    chosen.event_type = ui_ns::event_type::button_pressed;
    chosen.s_value = (folder / c.file).string();
    send(chosen);
    // The path was chosen without an extension; the export adds it.
    const std::string text = read(folder / (std::string(c.file) + ".iop"));
    EXPECT_NE(text.find(std::string("\n") + c.name + "\n"), std::string::npos) << text;
  }
  // Imported back, the file is a new preset that becomes current.
  ui_ns::event imported(0, mapping_manager::panel_import_chosen, true);
  imported.s_value = (folder / "global.iop").string();
  send(imported);
  ASSERT_EQ(m.get_presets().size(), 2u);
  // The name comes from inside the file: it is "Global Mappings", not "global" after the file.
  EXPECT_EQ(m.get_presets()[1].name, "Global Mappings");
  EXPECT_EQ(m.get_current_preset_id(), 2);
  EXPECT_EQ(m.find_preset(2)->mappings.at("Art-Net").size(), 1u);
  std::filesystem::remove_all(folder);
}

TEST_F(mapping_panel, the_search_shortcut_focuses_the_field_and_the_tables_size_is_kept) {
  build();
  // Taken before the shortcut, so that an unchanged number afterwards shows that the field was
  // focused in the panel as it stood.
  const std::uint64_t revision = manager().get_panel_revision();
  send(ui_ns::event(ui_ns::type_button, mapping_manager::panel_search_shortcut));
  auto* search = panel_item<ui_ns::label>(mapping_manager::panel_search, ui_ns::type_label);
  EXPECT_EQ(ui().get_focus_item(), search);
  EXPECT_TRUE(search->is_editing());
  EXPECT_EQ(manager().get_panel_revision(), revision) << "nothing rebuilt";

  auto* holder = panel_item<ui_ns::widget>(mapping_manager::panel_tables, ui_ns::type_widget);
  // The event below carries no size. The manager has to read it from the widget, which is why the
  // widget is resized first.
  holder->set_size(1004, 300);
  ui_ns::event resized(ui_ns::type_widget, mapping_manager::panel_tables);
  resized.event_type = ui_ns::event_type::resize;
  send(resized);
  EXPECT_EQ(manager().get_mapping_widget_size(), std::make_pair(1004, 300));
  // The presets column follows the tables' height less 12: 300 gives 288.
  EXPECT_EQ(panel_item<ui_ns::list>(mapping_manager::panel_preset_list, ui_ns::type_list)->get_height(), 288);
  std::string saved;
  manager().write_xml(saved);
  // Only the saved text is left after this. The manager made by the next call starts fresh, so the
  // height of 300 found at the end must have come from the text.
  oxel::singleton<mapping_manager>::destroy_instance();
  std::istringstream in(saved);
  ASSERT_TRUE(manager().read(in));
  build();
  EXPECT_EQ(panel_item<ui_ns::widget>(mapping_manager::panel_tables, ui_ns::type_widget)->get_height(), 300);
}

TEST_F(mapping_panel, the_tables_controls_edit_their_mapping) {
  const channel_source desk("Art-Net"), midi("MIDI");
  mapping_manager& m = manager();
  const int opacity = m.add_mapping(make_mapping("Art-Net", "Opacity", 5, "</cid> 3 "));
  m.add_mapping(make_mapping("Art-Net", "Opacity", 6, "</cid> 3 "));
  // make_mapping gave this one the item 406. With 405 both mappings now have the same item and
  // differ in the channel alone, which sets up the refused change further down.
  m.get_global_preset().mappings["Art-Net"][1].local_event.id = 405;  // the same item on channel 6
  build();
  const std::string row = "0 " + std::to_string(opacity);
  // Looks the mapping up again at each use. A kept reference could become invalid when an edit
  // rebuilds or moves the entries of a list.
  const auto edited = [&]() -> const mapping_data& { return *m.find_mapping(opacity); };

  ui_ns::event rename(ui_ns::type_list, mapping_manager::panel_names, 0);
  rename.event_type = ui_ns::event_type::rename;
  // A rename in the names list carries its row in caller_string_id, unlike the other controls,
  // which use string_id.
  rename.caller_string_id = row;
  rename.s_value = "Dimmer";
  send(rename);
  EXPECT_EQ(edited().local_event.name, "Dimmer");

  ui_ns::event range(ui_ns::type_slider, mapping_manager::panel_external_max, 0.5);
  range.string_id = row;
  send(range);
  EXPECT_EQ(edited().external_event.rescale_max, 0.5);
  ui_ns::event mode(ui_ns::type_combo, mapping_manager::panel_mapping_mode, 2);
  mode.string_id = row;
  send(mode);
  EXPECT_EQ(edited().external_event.mapping_mode, 2);
  ui_ns::event dynamic(ui_ns::type_toggle, mapping_manager::panel_dynamic, true);
  dynamic.string_id = row;
  send(dynamic);
  EXPECT_TRUE(edited().dynamic);
  // Making a mapping dynamic also switches it off, as a new dynamic mapping starts out.
  EXPECT_FALSE(edited().active);
  EXPECT_EQ(names(tables()[0]).size(), 2u);

  // Channel 6 on the same item exists already: refused, with the error box.
  ui_ns::event channel(ui_ns::type_label, mapping_manager::panel_parameters + 0);
  channel.event_type = ui_ns::event_type::rename;
  channel.string_id = row;
  channel.s_value = "6";
  send(channel);
  // The refused value leaves no trace: the channel is still 5, not 6.
  EXPECT_EQ(edited().external_event.get_tag_text(), "Channel=5");
  ASSERT_EQ(ui().get_modal_containers().size(), 1u);
  EXPECT_EQ(ui().get_modal_containers()[0]->get_label(), "Error");
  // 9 is used by no other mapping of this item, so the same event now succeeds.
  channel.s_value = "9";
  send(channel);
  EXPECT_EQ(edited().external_event.get_tag_text(), "Channel=9");

  // Another device: the mapping moves to its list with that device's default event.
  ui_ns::event device(ui_ns::type_combo, mapping_manager::panel_device_type, 2);
  device.event_type = ui_ns::event_type::selection_changed;
  device.string_id = row;
  device.s_value = "MIDI";
  send(device);
  ASSERT_EQ(m.get_device_mappings("MIDI").size(), 1u);
  // The channel is 0, the default of the MIDI source, and not the 9 set before.
  EXPECT_EQ(m.get_device_mappings("MIDI")[0].external_event.get_tag_text(), "Channel=0");
  EXPECT_EQ(m.get_device_mappings("Art-Net").size(), 1u);

  // The Delete key asks; "Delete" removes the selected rows of that preset.
  auto* list = ui_ns::find_typed_item<ui_ns::list>(tables()[0], base + mapping_manager::panel_names, ui_ns::type_list);
  ASSERT_NE(list, nullptr);
  // The list carries the preset's id alone, without a mapping id, because it covers all rows of
  // that preset.
  EXPECT_EQ(list->get_string_id(), "0");
  list->select_item(0);
  ui_ns::event del(ui_ns::type_list, mapping_manager::panel_names, 1);
  del.event_type = ui_ns::event_type::delete_selection;
  // Tells the manager which preset's table is meant. The rows to delete are those selected in the
  // list, so select_item() has to come first.
  del.string_id = "0";
  send(del);
  EXPECT_EQ(m.get_mapping_count(), 1u);
  EXPECT_EQ(names(tables()[0]).size(), 1u);
}

TEST_F(mapping_panel, while_learning_the_learned_item_ends_the_current_presets_table_in_red) {
  const channel_source desk("Art-Net");
  mapping_manager& m = manager();
  m.add_mapping(make_mapping("Art-Net", "Opacity", 5, ""));
  auto* clip = new ui_ns::widget("Clip", 900, true, true, false);
  // The range from -2 to 3 fits no default used elsewhere, so finding it in the learned row shows
  // that it was read from this slider.
  auto* speed = new ui_ns::slider("Speed", 12, 0.0, -2.0, 3.0);
  // The same string id is given to the event below. Together with the item id 12 it identifies the
  // slider among the interface's items.
  speed->set_string_id("</cid> 3 ");
  clip->add_item(speed);
  ui().add_container(clip);
  build();
  // Learning has to be on before the item is touched, otherwise the touch would not be taken as
  // the one to learn.
  send(ui_ns::event(ui_ns::type_toggle, mapping_manager::panel_learning, true));
  ui_ns::event touched(ui_ns::type_slider, 12, 1.0);
  touched.event_type = ui_ns::event_type::value_changed;
  touched.event_name = "Speed";
  touched.string_id = "</cid> 3 ";
  m.on_local_event(touched);
  const auto map_buttons = [&](ui_ns::widget* table) { return table->find_items(base + mapping_manager::panel_map_learned, 0); };
  struct learning_case {
    const char* name;
    bool preset_current;
  };
  for (const learning_case c : {learning_case{"the global preset current", false}, {"another preset current", true}}) {
    SCOPED_TRACE(c.name);
    // The second round keeps the learned item of the first and changes just the current preset, so
    // the red row has to move to another table.
    if (c.preset_current) m.set_current_preset_id(m.create_preset());
    // The preset was changed by a direct call and not through a panel event, so the editor is
    // refreshed explicitly before the tables are read.
    m.refresh_mapping_editor();
    const std::vector<ui_ns::widget*> shown = tables();
    ASSERT_EQ(shown.size(), c.preset_current ? 2u : 1u);
    // The global table comes first and the current preset's follows. With the global preset
    // current there is one table, which is first and last at once.
    ui_ns::widget* current = shown.back();
    EXPECT_EQ(map_buttons(current).size(), 1u);
    if (c.preset_current) { EXPECT_TRUE(map_buttons(shown.front()).empty()) << "only the current preset's table"; }
    const std::vector<std::string> rows = names(current);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), "Speed");
    auto* list = ui_ns::find_typed_item<ui_ns::list>(current, base + mapping_manager::panel_names, ui_ns::type_list);
    EXPECT_EQ(list->get_list_item(list->get_row_count() - 1)->get_foreground_colors(), ui_ns::color4(1.0, 0.0, 0.0, 1.0));
    const auto local_min = current->find_items(base + mapping_manager::panel_local_min, 0);
    ASSERT_FALSE(local_min.empty());
    // Other rows may have a slider with this id as well; the learned row is the last, so its
    // slider is the last one found.
    const auto* range = dynamic_cast<ui_ns::slider*>(local_min.back());
    ASSERT_NE(range, nullptr) << "a learned slider shows its range";
    EXPECT_EQ(range->get_min_value(), -2.0);
    EXPECT_EQ(range->get_max_value(), 3.0);
    EXPECT_EQ(current->get_label(), c.preset_current ? "I/O preset 1 (0 mappings)" : "Global Mappings (1 mappings)")
        << "the learned row is not counted";
  }
  // "Map" adds the learned item to the current preset without a device yet.
  send(ui_ns::event(ui_ns::type_button, mapping_manager::panel_map_learned));
  // Preset 1 is current after the second round, so the mapping is expected there and not in the
  // global preset.
  const auto& added = m.find_preset(m.get_current_preset_id())->mappings;
  // Checked first because at() throws for a missing key. "No Type" is the list for mappings whose
  // device has not been chosen.
  ASSERT_EQ(added.count("No Type"), 1u);
  ASSERT_EQ(added.at("No Type").size(), 1u);
  EXPECT_EQ(added.at("No Type")[0].local_event.name, "Speed");
  EXPECT_EQ(added.at("No Type")[0].external_event.rescale_max, 1.0);
}

namespace {

// Every text an item of the subtree shows: its label, its tooltip and, for a
// combo, its entries' names.
void shown_texts(ui_ns::item* it, std::vector<std::string>& out) {
  // The item itself must not be null; the children are checked before the call goes down to them.
  // The tests on the kind are independent of each other, so an item of several kinds is read in
  // each way. The exact counts in the test below depend on how often a text is gathered here.
  out.push_back(it->get_label());
  out.push_back(it->get_tooltip());
  if (auto* choice = dynamic_cast<ui_ns::combo*>(it))
    for (int i = 0; i < choice->get_item_count(); ++i) out.push_back(choice->get_item(i)->name);
  if (auto* list = dynamic_cast<ui_ns::list*>(it))
    for (ui_ns::list_item* row : list->get_list_items()) shown_texts(row, out);
  if (auto* box = dynamic_cast<ui_ns::container*>(it))
    for (ui_ns::item* child : box->get_items())
      if (child != nullptr) shown_texts(child, out);
}

}  // namespace

// A mapping of each device kind, its local item named by a string id in the
// saved form's tags (a sequence alone, as a MIDI mapping of a sequence's item
// has it, down to an effect's parameter): no text of the table shows a tag,
// and the ID column reads the item in words.
TEST_F(mapping_panel, no_row_of_any_mapping_kind_shows_the_saved_forms_tags) {
  // Each pair gives a saved string id and the words expected for it, after the item's id and a
  // dash. The first has a tag without a number and gives the bare word "Seq". The last ends
  // without the usual blank and must still yield its final number.
  const struct {
    const char* sid;
    const char* id_text;
  } locals[] = {{"</sid>", "20000148 - Seq"},
                {"</sid> 3 ", "20000148 - Seq 3"},
                {"</sid> 1 </ssid> 2 </cid> 12 ", "20000148 - Seq 1 Sub 2 Clip 12"},
                {"</cid> 4 </modid> 2 </keyid> 9 </paramid> 7", "20000148 - Clip 4 FX 2 Key 9 Param 7"}};
  // No source is registered under these names, yet every mapping still has to get its row.
  const char* devices[] = {"Audio Analysis", "Kalvex", "MIDI", "Art-Net", "Keyboard", "Network Protocol"};
  for (const char* device : devices)
    for (const auto& local : locals) {
      mapping_data m = make_mapping(device, "Level", 1, local.sid);
      // All mappings share this item id, so the ID texts differ by their string ids alone.
      m.local_event.id = 20000148;
      manager().add_mapping(m);
    }
  build();
  ASSERT_FALSE(tables().empty());
  // 6 devices with 4 string ids each make 24 rows. With fewer, the search for tags below would
  // pass over some kinds unseen.
  ASSERT_EQ(names(tables()[0]).size(), std::size(devices) * std::size(locals));
  std::vector<std::string> texts;
  // Gathers the texts once for both checks. Each ID text must then occur 12 times: in the cell and
  // in its tooltip, for each of the 6 devices.
  shown_texts(tables()[0], texts);
  for (const std::string& text : texts) EXPECT_EQ(text.find('<'), std::string::npos) << text;
  // Each local item's ID cell and its tooltip, in every device's row.
  for (const auto& local : locals)
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(local.id_text)),
              static_cast<std::ptrdiff_t>(2 * std::size(devices)))
        << local.id_text;
}
