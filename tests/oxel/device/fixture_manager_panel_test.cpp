// The fixture manager's panel: presets, fixture types, the save mode and one
// window per live fixture, and what the panel's events do to the manager.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/dmx/artnet_fixture_manager.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/expect_assertions.h"

namespace oxel::io::dmx {
namespace {

namespace oglui = oxel::oglui;
using m = artnet_fixture_manager;

// A fixture kind with one panel item, at offset 5 of the shared panel base,
// that stores the value it is given: it shows which fixtures an event reached
// and that the base was the fixture windows' id.
class level_fixture : public artnet_fixture {
 public:
  // Nothing but the id and name is passed on, so tests can choose ids freely instead of taking
  // them from the manager's counter.
  level_fixture(std::int32_t fixture_id, const std::string& fixture_name) : artnet_fixture(fixture_id, fixture_name) {}
  bool on_oglui_event(const oglui::event& e) override {
    // The base is a static member shared by fixtures of every kind, so this test holds only while
    // the manager has it set to the window id. An event for any other item returns false and
    // leaves the level alone.
    if (e.id - oglui_base_id_ != 5) return false;
    level = e.d_value;
    return true;
  }
  // Starts at zero, so a fixture that still reads 0.0 after an event of 0.75 was not reached by
  // it.
  double level = 0.0;
};

// Builds the panel on a real page, then lets each test change the manager and read the widgets
// back. The page is held as a plain pointer for lookups, and this class does not delete it.
class fixture_manager_panel : public oglui::test::oglui_fixture {
 protected:
  // The page's own id, and the base of the panel: an item is found, and an event addressed, at
  // this number plus one of the manager's offsets.
  static constexpr int b = 20100010;
  // The order matters: the base class prepares the ui first, the page is added to it next, and
  // only then does the manager fill the page. Tests can therefore call update_oglui straight away.
  void SetUp() override {
    oglui_fixture::SetUp();
    page = new oglui::widget("Art-Net Fixtures", b, true, false, true);
    oglui::test::ui().add_container(page);
    manager.build_oglui(page);
  }
  template <typename T>
  T* item(int offset, int type = oglui::type_any) {
    // Yields null both when no item has the id and when the item is of another class, so callers
    // that may meet either case check the result first.
    return dynamic_cast<T*>(page->find_item(b + offset, type));
  }
  // Dereferences the lookup directly, as does types() below, so both need the built panel that
  // SetUp provides.
  oglui::list& presets_list() { return *item<oglui::list>(m::presets_list, oglui::type_list); }
  oglui::combo& types() { return *item<oglui::combo>(m::fixture_type_combo, oglui::type_combo); }
  // The fixture windows in order.
  std::vector<oglui::container*> windows() {
    std::vector<oglui::container*> found;
    auto* box = item<oglui::container>(m::fixture_list_box);
    // A missing box counts as no windows, which lets a test ask for the windows at any time. Call
    // this again after an update, because a rebuild replaces the containers and older pointers no
    // longer stand for what is shown.
    if (box == nullptr) return found;
    for (oglui::item* it : box->get_items()) found.push_back(oglui::as_container(it));
    return found;
  }
  std::vector<std::string> live_names() const {
    std::vector<std::string> names;
    for (const auto& f : manager.fixtures) names.push_back(f->name);
    return names;
  }
  std::vector<std::string> preset_names(int preset) const {
    std::vector<std::string> names;
    for (const auto& f : manager.presets[static_cast<std::size_t>(preset)].fixtures) names.push_back(f->name);
    return names;
  }
  // Calls the manager's handler directly instead of going through the ui, so the widgets do not
  // change by themselves: a selection_changed event sent here does not move the list's own
  // selection. The handler's result is dropped, and d_value cannot be set, which is why the
  // routing test builds its event by hand.
  void send(int offset, int kind, const std::string& string_id = "", int i_value = 0, const std::string& text = "") {
    oglui::event e;
    e.id = b + offset;
    e.event_type = kind;
    e.string_id = string_id;
    e.i_value = i_value;
    e.s_value = text;
    manager.on_oglui_event(e);
  }

  artnet_fixture_manager manager;
  oglui::widget* page = nullptr;
};

TEST_F(fixture_manager_panel, shows_a_preset_row_with_its_delete_icon_and_a_window_titled_with_the_fixture) {
  // The last argument says whether to refresh the panel at once. With false, the windows appear at
  // the update_oglui call that follows.
  manager.create_fixture_by_code(m::blizzard_code, "", false);
  manager.update_oglui();

  ASSERT_EQ(presets_list().get_row_count(), 1);
  const oglui::list_item* row = presets_list().get_list_item(0);
  EXPECT_EQ(row->get_label(), "Preset 0");
  EXPECT_TRUE(row->is_icon_shown());
  EXPECT_EQ(row->get_icon_style(), 23);
  EXPECT_EQ(presets_list().get_selected_index(), 0);

  const std::vector<oglui::container*> shown = windows();
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_NE(shown[0], nullptr);
  EXPECT_EQ(shown[0]->get_label(), "BLZ 1");
  // Events from every fixture window arrive under this one id, so it cannot tell two windows
  // apart. The string id checked next does that.
  EXPECT_EQ(shown[0]->get_id(), b + m::fixture_window);
  EXPECT_EQ(shown[0]->get_string_id(), "0") << "the fixture id";
  EXPECT_TRUE(shown[0]->has_close_button());
  EXPECT_TRUE(shown[0]->has_title_bar());
  // The window fits the fixture's panel: every control lies inside it.
  ASSERT_EQ(shown[0]->get_item_count(), 6) << "the Blizzard's panel";
  for (const oglui::item* control : shown[0]->get_items()) {
    // Control positions count from the window's own corner, so the far edge is position plus size
    // and can be compared with the window's size directly.
    EXPECT_LE(control->get_position().y() + control->get_height(), shown[0]->get_height()) << control->get_label();
    EXPECT_LE(control->get_position().x() + control->get_width(), shown[0]->get_width()) << control->get_label();
  }

  const std::pair<int, const char*> buttons[] = {{m::add_preset_button, "Add New Preset"},
                                                 {m::save_preset_button, "Save Selected Presets"},
                                                 {m::add_fixture_button, "Add New Fixture"},
                                                 {m::edit_fixtures_button, "Edit Fixtures..."}};
  for (const auto& [offset, label] : buttons) {
    auto* button = item<oglui::button>(offset, oglui::type_button);
    ASSERT_NE(button, nullptr) << label;
    EXPECT_EQ(button->get_label(), label);
  }
  const std::vector<std::pair<std::string, int>> kinds = {
      {"BARCO DML", -3}, {"ZAP YOKE", -2}, {"BLIZZARD", -1}, {"Panasonic Camera", -4}, {"ML-OSTID", -5}};
  ASSERT_EQ(types().get_item_count(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(types().get_item(i)->name, kinds[static_cast<std::size_t>(i)].first);
    EXPECT_EQ(types().get_item(i)->id, kinds[static_cast<std::size_t>(i)].second);
  }
  // A freshly filled combo has its first entry chosen, so the add button works before the user
  // picks a type.
  EXPECT_EQ(types().get_selected_name(), "BARCO DML");
  auto* modes = item<oglui::combo>(m::save_mode_combo, oglui::type_combo);
  ASSERT_NE(modes, nullptr);
  ASSERT_EQ(modes->get_item_count(), 3);
  EXPECT_EQ(modes->get_item(2)->name, "Auto Save Changes to All Presets");
  // The mode is set on the manager and not through the combo, so the refresh has to carry it to
  // the widget.
  manager.save_mode = 2;
  manager.update_oglui();
  EXPECT_EQ(modes->get_selected_id(), 2) << "the combo shows the manager's mode";
}

TEST_F(fixture_manager_panel, add_new_fixture_makes_the_chosen_type_and_the_windows_are_rebuilt_only_for_a_new_count) {
  // Asks for a refresh as part of the creation, so the window exists without a separate
  // update_oglui call.
  manager.create_fixture_by_code(m::blizzard_code, "", true);
  ASSERT_EQ(windows().size(), 1u);
  // A refresh with the same count keeps the window (and what it shows).
  windows()[0]->set_label("kept");
  manager.update_oglui();
  // The label is written to the widget alone, while the fixture is still called "BLZ 1". Its
  // survival shows that the container was left in place, and a rebuild would have restored the
  // fixture's name.
  EXPECT_EQ(windows()[0]->get_label(), "kept");

  ASSERT_TRUE(types().set_selected_by_id(m::zap_yoke_code));
  // The event carries no type: the manager reads the chosen entry from the combo, which is why the
  // selection is made first.
  send(m::add_fixture_button, oglui::event_type::button_pressed);
  EXPECT_EQ(live_names(), (std::vector<std::string>{"BLZ 1", "ZAP 2"}));
  EXPECT_EQ(preset_names(0), live_names());
  const std::vector<oglui::container*> shown = windows();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0]->get_label(), "BLZ 1") << "every window was built again";
  EXPECT_EQ(shown[1]->get_label(), "ZAP 2");
  // The id is one less than the number in the default name: the second fixture has id 1 and is
  // called "ZAP 2".
  EXPECT_EQ(shown[1]->get_string_id(), "1");

  // A rebuild asked for builds them again at the same count.
  shown[0]->set_label("stale");
  // The flag is a one-time request. The next refresh rebuilds the windows even though the count is
  // still 2, then resets the flag, so later refreshes go back to comparing counts.
  manager.rebuild_fixture_panels = true;
  manager.update_oglui();
  EXPECT_EQ(windows()[0]->get_label(), "BLZ 1");
  EXPECT_FALSE(manager.rebuild_fixture_panels);

  // Without a chosen type nothing is made (the combo's "no entry" id would
  // read as the Blizzard's code).
  types().set_selected_index(-1);
  send(m::add_fixture_button, oglui::event_type::button_pressed);
  EXPECT_EQ(manager.fixtures.size(), 2u);
}

TEST_F(fixture_manager_panel, closing_a_window_removes_the_fixture_and_a_title_edit_renames_it_everywhere) {
  manager.create_fixture_by_code(m::blizzard_code, "", false);
  manager.create_fixture_by_code(m::zap_yoke_code, "", false);
  // Added after both fixtures, so the new preset starts with copies of both and the checks below
  // can expect the same names in each preset.
  manager.add_preset();
  manager.update_oglui();

  // The string id picks the fixture and the text is its new name, so "1" renames the fixture that
  // was called "ZAP 2".
  send(m::fixture_window, oglui::event_type::rename, "1", 0, "Stage Left");
  EXPECT_EQ(live_names(), (std::vector<std::string>{"BLZ 1", "Stage Left"}));
  for (int p : {0, 1}) EXPECT_EQ(preset_names(p), live_names()) << "preset " << p;

  send(m::fixture_window, oglui::event_type::close, "0");
  EXPECT_EQ(live_names(), (std::vector<std::string>{"Stage Left"}));
  // The save mode is still its initial 0, which keeps live changes out of the presets. Renaming
  // and removing a fixture reach every preset regardless of that mode.
  for (int p : {0, 1}) EXPECT_EQ(preset_names(p), live_names()) << "preset " << p;
  manager.update_oglui();
  ASSERT_EQ(windows().size(), 1u);
  // The remaining window is now first in the box but keeps id 1: string ids follow the fixture,
  // not its position.
  EXPECT_EQ(windows()[0]->get_string_id(), "1");

  // Without a string id the window's events name no fixture.
  send(m::fixture_window, oglui::event_type::close, "");
  EXPECT_EQ(manager.fixtures.size(), 1u);
}

TEST_F(fixture_manager_panel, a_fixture_panel_event_reaches_that_fixture_live_and_in_the_presets_of_the_save_mode) {
  struct routing {
    int save_mode;
    const char* string_id;
    double live, first_preset, second_preset;  // the levels of fixture 4 afterwards
  };
  // Mode 0 changes the live fixture alone, mode 1 also the copy in the selected preset, and mode 2
  // the copies in both presets.
  const routing cases[] = {
      {0, "4", 0.75, 0.0, 0.0},
      {1, "4", 0.75, 0.75, 0.0},  // the first preset is the selected one
      {2, "4", 0.75, 0.75, 0.75},
      {2, "4 1 -1", 0.75, 0.75, 0.75},  // a row's string id starts with the fixture id
      {2, "9", 0.0, 0.0, 0.0},          // only the presets hold fixture 9
  };
  for (const routing& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.save_mode << ", string id " << c.string_id);
    // The manager is shared by all the cases, so each starts from no fixtures and no presets. The
    // two presets added next are empty because there is nothing live to copy.
    manager.clear();
    manager.add_preset();
    manager.add_preset();
    // Adding a preset selects it, so the selection is now 1 and must be put back for mode 1 to
    // mean the first preset.
    manager.current_preset_index = 0;
    manager.save_mode = c.save_mode;
    // Puts a fixture into one list only, unlike the manager's own create methods, which also fill
    // the presets. The returned pointer stays valid as the list grows, because the list moves its
    // owning pointers and not the fixtures.
    const auto add = [](fixture_list& list, std::int32_t id) {
      auto f = std::make_unique<level_fixture>(id, "L" + std::to_string(id));
      level_fixture* made = f.get();
      list.push_back(std::move(f));
      return made;
    };
    // Fixture 5 goes in ahead of fixture 4, and fixture 9 ahead of it in the presets, so an event
    // routed to the first entry instead of by id would show up as a wrong level.
    level_fixture* other = add(manager.fixtures, 5);
    level_fixture* live = add(manager.fixtures, 4);
    std::vector<level_fixture*> copies;
    for (fixture_preset& p : manager.presets) {
      add(p.fixtures, 9);
      copies.push_back(add(p.fixtures, 4));
    }
    // Clears whatever an earlier case left in the shared base. The event below is the window id
    // plus 5, so it matches item 5 only if the manager sets the base to the window id before
    // passing the event on.
    artnet_fixture::oglui_base_id_ = 0;
    oglui::event e;
    e.id = b + m::fixture_window + 5;
    e.string_id = c.string_id;
    e.d_value = 0.75;
    manager.on_oglui_event(e);
    EXPECT_EQ(live->level, c.live);
    EXPECT_EQ(copies[0]->level, c.first_preset);
    EXPECT_EQ(copies[1]->level, c.second_preset);
    EXPECT_EQ(other->level, 0.0) << "another fixture of the same panel ids";
  }
  manager.clear();
}

TEST_F(fixture_manager_panel, preset_rows_recall_rename_and_delete_presets) {
  manager.create_fixture_by_code(m::blizzard_code, "", false);
  send(m::add_preset_button, oglui::event_type::button_pressed);
  manager.create_fixture_by_code(m::zap_yoke_code, "", false);
  // The Blizzard stays in the first preset only.
  manager.fixtures.erase(manager.fixtures.begin());
  // The first preset now holds BLZ 1 and ZAP 2, while the second preset and the live list hold ZAP
  // 2 alone. That difference is what makes a recall visible below.
  manager.presets[1].fixtures.erase(manager.presets[1].fixtures.begin());
  manager.update_oglui();
  ASSERT_EQ(presets_list().get_row_count(), 2);
  EXPECT_EQ(presets_list().get_selected_index(), 1) << "the added preset is selected";
  EXPECT_EQ(windows().size(), 1u);

  // Choosing the first row recalls it: its fixtures replace the live ones.
  send(m::presets_list, oglui::event_type::selection_changed, "", 0);
  EXPECT_EQ(live_names(), (std::vector<std::string>{"BLZ 1", "ZAP 2"}));
  manager.update_oglui();
  ASSERT_EQ(windows().size(), 2u);
  EXPECT_EQ(windows()[0]->get_label(), "BLZ 1");

  // The integer is the row and the text is the new name. The live list held two fixtures before
  // this event, so its shrinking to one shows the recall.
  send(m::presets_list, oglui::event_type::rename, "", 1, "Finale");
  EXPECT_EQ(manager.current_preset_index, 1);
  EXPECT_EQ(manager.presets[1].name, "Finale");
  EXPECT_EQ(live_names(), (std::vector<std::string>{"ZAP 2"})) << "renaming selects, which recalls";
  manager.update_oglui();
  EXPECT_EQ(presets_list().get_list_item(1)->get_label(), "Finale");

  // The delete icon of the first row; the selection follows its preset.
  send(m::presets_list, oglui::event_type::button_pressed, "", 0);
  ASSERT_EQ(manager.presets.size(), 1u);
  EXPECT_EQ(manager.presets[0].name, "Finale");
  manager.update_oglui();
  ASSERT_EQ(presets_list().get_row_count(), 1);
  EXPECT_EQ(presets_list().get_list_item(0)->get_label(), "Finale");
  // The selection was 1, and deleting row 0 moves "Finale" down to index 0, so the index drops by
  // one to stay on the same preset.
  EXPECT_EQ(presets_list().get_selected_index(), 0);

  // The recall item takes the preset index from its string id; the delete
  // item removes the selected preset.
  manager.add_preset();
  send(m::recall_preset_item, oglui::event_type::button_pressed, "0");
  EXPECT_EQ(manager.current_preset_index, 0);
  send(m::delete_preset_item, oglui::event_type::button_pressed);
  ASSERT_EQ(manager.presets.size(), 1u);
  // The preset added above was named when one other preset existed, hence "Preset 1". Index 0 was
  // selected by the recall, so "Finale" is the one deleted.
  EXPECT_EQ(manager.presets[0].name, "Preset 1");
  manager.update_oglui();
  EXPECT_EQ(presets_list().get_row_count(), 1);
}

TEST_F(fixture_manager_panel, save_selected_presets_and_the_save_mode_combo_change_the_manager) {
  manager.create_fixture_by_code(m::blizzard_code, "", false);
  // Changes the live fixture only. The preset's copy keeps "BLZ 1" until the save button copies
  // the live list over it.
  manager.fixtures[0]->name = "Changed";
  send(m::save_preset_button, oglui::event_type::button_pressed);
  EXPECT_EQ(preset_names(0), (std::vector<std::string>{"Changed"}));
  send(m::save_mode_combo, oglui::event_type::selection_changed, "", 1);
  EXPECT_EQ(manager.save_mode, 1);
}

TEST_F(fixture_manager_panel, a_new_template_joins_the_end_of_the_types_and_the_chosen_type_stays) {
  // The Blizzard's code is -1, the same as the combo's "no entry" id, so it is tried as well:
  // restoring the selection must not mistake it for nothing chosen.
  for (const std::int32_t chosen : {m::zap_yoke_code, m::blizzard_code}) {
    SCOPED_TRACE(chosen);
    // Removes the template of the previous pass, and the refresh then brings the combo back to its
    // five built-in kinds. Without this the second pass would end with seven entries.
    manager.clear_templates();
    manager.update_oglui();
    ASSERT_TRUE(types().set_selected_by_id(chosen));
    manager.templates.push_back(std::make_unique<fixture_template>(7, "Wash"));
    manager.update_oglui();
    ASSERT_EQ(types().get_item_count(), 6);
    EXPECT_EQ(types().get_item(5)->name, "Wash");
    EXPECT_EQ(types().get_item(5)->id, 7);
    EXPECT_EQ(types().get_selected_id(), chosen);
  }
  // An instance of the template is made from its entry.
  ASSERT_TRUE(types().set_selected_by_id(7));
  send(m::add_fixture_button, oglui::event_type::button_pressed);
  EXPECT_EQ(live_names(), (std::vector<std::string>{"Wash 1"}));
}

TEST_F(fixture_manager_panel, a_hidden_panel_is_not_refreshed_and_events_before_a_build_are_ignored) {
  page->set_visible(false);
  // A refresh is requested here, but the hidden page gets no window. The fixture itself is still
  // made, so the first update after showing the page adds its window.
  manager.create_fixture_by_code(m::blizzard_code, "", true);
  EXPECT_TRUE(windows().empty());
  page->set_visible(true);
  manager.update_oglui();
  EXPECT_EQ(windows().size(), 1u);

  artnet_fixture_manager unbuilt;
  oglui::event e;
  e.id = b + m::add_preset_button;
  {
    test::expect_assertions expected;
    EXPECT_FALSE(unbuilt.on_oglui_event(e));
  }
  // One is the preset a new manager starts with, so the add button's event added nothing.
  EXPECT_EQ(unbuilt.presets.size(), 1u);
}

}  // namespace
}  // namespace oxel::io::dmx
