/*
 * Follows the mapping manager from the registration of sources through the making of mappings to
 * the delivery of external values to local items. Sources register by being constructed, the menu
 * offers them for each preset, and create_mapping() turns a chosen entry into a mapping, a
 * question or a logged warning. On the way back, send_external_event() only collects matches, and
 * update() sends them as events through the interface's callback. Manager and interface are
 * singletons shared by all these steps, so the fixture destroys both around each test. Several
 * tests run their cases against one manager, where earlier cases set up later ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/log_manager.h"
#include "oxel/mapping/mappable_object.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/monitoring/profiler_repository.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using oxel::mapping::mapping_manager;

// A source with nothing but a name, which is also the key its mappings are filed under.
class named_source : public oxel::mappable_object {
 public:
  explicit named_source(std::string name) : name_(std::move(name)) {}
  std::string get_name() const override { return name_; }

 private:
  std::string name_;
};

// Calls of the named section in the profiler's trees.
int section_calls(const oxel::monitoring::profiler_row& row, const std::string& name) {
  // The section can appear under more than one parent, so the counts of the whole tree are added
  // up instead of stopping at the first match.
  int calls = row.name == name ? row.call_count : 0;
  for (const auto& child : row.children) calls += section_calls(child, name);
  return calls;
}

// Destroys the singletons before a test as well as after it, since another suite in the same
// program may have left its own behind. The first call of manager() in a test then creates a new
// one.
class mapping_manager_test : public ::testing::Test {
 protected:
  void SetUp() override {
    oxel::singleton<mapping_manager>::destroy_instance();
    oxel::singleton<oxel::oglui::oglui_interface>::destroy_instance();
  }
  void TearDown() override {
    oxel::singleton<mapping_manager>::destroy_instance();
    oxel::singleton<oxel::oglui::oglui_interface>::destroy_instance();
  }
  mapping_manager& manager() { return *oxel::singleton<mapping_manager>::get_instance(); }
};

}  // namespace

TEST_F(mapping_manager_test, sources_register_once_while_they_exist) {
  // Allocated with new so that its end can be chosen by an explicit delete, while the other source
  // ends with the inner block. The list is checked after each of the two.
  named_source* midi = new named_source("MIDI");
  {
    named_source artnet("Art-Net");
    ASSERT_EQ(manager().get_objects().size(), 2u);
    // The constructor has registered the source already. Registering it again and registering null
    // both leave the list at two entries, in their original order.
    manager().register_mappable_object(midi);
    manager().register_mappable_object(nullptr);
    ASSERT_EQ(manager().get_objects().size(), 2u);
    EXPECT_EQ(manager().get_objects()[0], midi);
    EXPECT_EQ(manager().get_objects()[1], &artnet);
  }
  ASSERT_EQ(manager().get_objects().size(), 1u);
  EXPECT_EQ(manager().get_objects()[0]->get_name(), "MIDI");
  delete midi;
  EXPECT_TRUE(manager().get_objects().empty());
}

TEST_F(mapping_manager_test, panel_update_is_measured_as_its_profiler_section) {
  auto* profiler = oxel::singleton<oxel::monitoring::profiler_repository>::get_instance();
  profiler->set_enabled(true);
  // Drops calls counted earlier, so that the total of 1 stands for the single update_oglui()
  // below.
  profiler->reset();
  manager().update_oglui();
  int calls = 0;
  for (const auto& [thread, root] : profiler->take_snapshot())
    calls += section_calls(root, "mapping_manager::update_oglui()");
  // The fixture does not reset the profiler, so it is switched off here, ahead of the check, and
  // later tests do not run with it on.
  profiler->set_enabled(false);
  EXPECT_EQ(calls, 1);
}

TEST_F(mapping_manager_test, a_mapping_bound_to_no_device_is_never_listed_or_matched) {
  using oxel::mapping::mapping_data;
  // A mapping starts without an id and without a device; the id is given when a preset takes it
  // in.
  const mapping_data fresh;
  EXPECT_EQ(fresh.id, -1);
  EXPECT_EQ(fresh.external_device_type, oxel::mapping::no_external_device_type);
  EXPECT_EQ(oxel::mapping::no_external_device_type, "No Type");

  mapping_data unbound;
  unbound.local_event.string_id = "</cid> 7 ";
  // The unbound mapping is stored and counted, which gives the total of 2, yet asking for "No
  // Type" lists nothing and an equality check against it fails.
  manager().add_mapping(unbound);
  mapping_data midi = unbound;
  midi.external_device_type = "MIDI";
  manager().add_mapping(midi);
  ASSERT_EQ(manager().get_mapping_count(), 2u);

  EXPECT_TRUE(manager().get_device_mappings("No Type").empty());
  EXPECT_FALSE(manager().has_equal_mapping(unbound));
  ASSERT_EQ(manager().get_device_mappings("MIDI").size(), 1u);
  EXPECT_TRUE(manager().has_equal_mapping(midi));
  EXPECT_TRUE(manager().get_device_mappings("DMX").empty());
  // Only the string id changes, while device, external event and numeric id stay the same. That
  // alone makes it a mapping of another item.
  midi.local_event.string_id = "</cid> 8 ";
  EXPECT_FALSE(manager().has_equal_mapping(midi)) << "another local item";
}

namespace {

// A source whose new mappings of clip items follow their clip, with a ranged default event.
class following_source : public oxel::mappable_object {
 public:
  std::string get_name() const override { return "Audio"; }
  // A mapping made from this source for a clip item is dynamic and starts inactive, as the "Audio"
  // row of the table test checks.
  bool is_dynamic() const override { return true; }
  // New mappings of the source take over this event, so the range of 0..1 set here turns up in the
  // mapping made from the menu.
  oxel::mapping::external_event_data get_default_external_event() const override {
    oxel::mapping::external_event_data event;
    event.max_value = 1.0;
    event.rescale_max = 1.0;
    return event;
  }
};

}  // namespace

TEST_F(mapping_manager_test, the_mapping_menu_lists_every_source_under_the_global_preset) {
  // The order of these two declarations is the order of the menu entries expected at the end.
  const named_source midi("MIDI");
  const following_source audio;
  manager().build_mapping_menu(nullptr, 1, 2);  // nothing to fill
  oxel::oglui::contextual_menu menu("", 100);
  // 260 becomes the id of "Clear Mappings" and 261 the id shared by every source entry. A source
  // is therefore recognised by its string id, the preset number and the source name with a newline
  // between: "0\nMIDI" is MIDI in the global preset.
  manager().build_mapping_menu(&menu, 260, 261);
  const auto& entries = menu.get_items_widget()->get_items();
  ASSERT_EQ(entries.size(), 4u) << "Clear Mappings, a separator, the global preset's sub-menu, a separator";
  EXPECT_EQ(entries[0]->get_label(), "Clear Mappings");
  EXPECT_EQ(entries[0]->get_id(), 260);
  ASSERT_EQ(menu.get_sub_menus().size(), 1u);
  const oxel::oglui::contextual_menu& create = *menu.get_sub_menus().front();
  EXPECT_EQ(create.get_label(), "Create in Global Mappings");
  std::vector<std::string> sources;
  for (const oxel::oglui::item* entry : create.get_items_widget()->get_items()) {
    EXPECT_EQ(entry->get_id(), 261);
    sources.push_back(entry->get_string_id());
  }
  EXPECT_EQ(sources, (std::vector<std::string>{"0\nMIDI", "0\nAudio"})) << "in registration order";
}

// One table of chosen "Create in" entries: what each maps, or why nothing.
TEST_F(mapping_manager_test, a_chosen_source_maps_the_menus_item_with_its_range_once) {
  const named_source midi("MIDI");
  const following_source audio;
  auto& ui = *oxel::singleton<oxel::oglui::oglui_interface>::get_instance();
  auto* panel = new oxel::oglui::container("Clip", 900, true, true, false, {0, 0});
  auto* toggle = new oxel::oglui::toggle("resize", 10, true);
  toggle->set_string_id("</sid> 1 </ssid> 2 </cid> 7 ");
  auto* kinds = new oxel::oglui::combo("kinds", 11);
  // The ids have gaps on purpose: the mapping's range counts the three entries, giving a maximum
  // of 3, while its value list keeps the ids 0, 5 and 9.
  for (const int id : {0, 5, 9}) kinds->add_item(oxel::oglui::combo_item("kind " + std::to_string(id), id));
  // The slider also has a maximum of 3, but from its own range, so its minimum of -2 is checked
  // separately after the loop.
  auto* angle = new oxel::oglui::slider("angle", 12, 0.0, -2.0, 3.0);
  auto* visible = new oxel::oglui::toggle("visible", 14, true);
  visible->set_string_id("</sid> 1 </cid> 8 ");
  for (oxel::oglui::item* it : std::initializer_list<oxel::oglui::item*>{toggle, kinds, angle, visible})
    panel->add_item(it);
  ui.add_container(panel);
  // The application hands every dispatched event to the manager.
  ui.set_event_callback([this](oxel::oglui::event& e) {
    manager().on_local_event(e);
    manager().on_oglui_event(e);
    return true;
  });

  // One choice from the menu and its outcome: the entry's string id, the item the menu was opened
  // on, and then what is made, warned about or asked.
  struct create_case {
    const char* name;
    std::string entry;
    int item;
    bool made;
    const char* warning;  // empty: none
    double max_value;
    bool dynamic;
    bool asks = false;  // the device's event is mapped already: answered "Yes"
  };
  // The rows share one manager and depend on their order. The toggle row maps MIDI's default event
  // first, so the row after it is an exact duplicate, and the combo and slider rows bring up the
  // question about the external device.
  const std::vector<create_case> cases = {
      {"toggle", "0\nMIDI", 10, true, "", 1.0, false},
      {"the same again", "0\nMIDI", 10, false, "", 0.0, false},
      {"a following source on a clip item", "0\nAudio", 14, true, "", 1.0, true},
      {"combo", "0\nMIDI", 11, true, "", 3.0, false, true},
      {"slider", "0\nMIDI", 12, true, "", 3.0, false, true},
      {"another preset", "4\nMIDI", 12, false, "invalid preset", 0.0, false},
      {"no preset number", "MIDI", 12, false, "invalid preset", 0.0, false},
      {"unknown source", "0\nDMX", 12, false, "invalid event", 0.0, false},
      {"unknown item", "0\nMIDI", 13, false, "invalid event", 0.0, false},
  };
  for (const create_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Created anew for each row, so that the warning counts cover this row alone.
    const oxel::test::log_capture log;
    oxel::oglui::event e;
    e.event_type = oxel::oglui::event_type::button_pressed;
    e.string_id = c.entry;
    e.caller_id = c.item;
    // Item 13 does not exist, which gives null here and an empty string id below.
    oxel::oglui::item* target = ui.get_item(c.item, 0);
    e.caller_string_id = target != nullptr ? target->get_string_id() : "";
    const std::size_t before = manager().get_mapping_count();
    // The result tells whether the choice was valid, not whether a mapping was made: it is also
    // true for the duplicate and while a question is still waiting for its answer.
    EXPECT_EQ(manager().create_mapping(e), std::string(c.warning).empty());
    ASSERT_EQ(manager().is_mapping_question_open(), c.asks);
    if (c.asks) {
      auto* box = dynamic_cast<oxel::oglui::message_box*>(ui.get_modal_containers().back());
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->get_message().rfind("This EXTERNAL DEVICE is already mapped.\n\n 'MIDI' with tag '", 0), 0u);
      box->on_button_2(oxel::oglui::event());
      ui.deliver_events();
    }
    EXPECT_EQ(manager().get_mapping_count(), before + (c.made ? 1 : 0));
    EXPECT_EQ(log.count(oxel::WARNING, "failed to create mapping"), std::string(c.warning).empty() ? 0 : 1);
    if (!std::string(c.warning).empty()) { EXPECT_EQ(log.count(oxel::WARNING, c.warning), 1); }
    // Past this line the row has made a mapping, which needs an existing item, so target can be
    // dereferenced.
    if (!c.made) continue;
    // Cuts off the preset digit and the newline: "0\nAudio" leaves "Audio".
    const std::string device = c.entry.substr(2);
    const oxel::mapping::mapping_data made = manager().get_device_mappings(device).back();
    EXPECT_EQ(made.local_event.id, c.item);
    EXPECT_EQ(made.local_event.string_id, target->get_string_id());
    EXPECT_EQ(made.local_event.name, target->get_label());
    EXPECT_EQ(made.local_event.item_type, target->get_type());
    EXPECT_EQ(made.local_event.max_value, c.max_value);
    EXPECT_EQ(made.dynamic, c.dynamic);
    EXPECT_EQ(made.active, !c.dynamic) << "a following mapping waits for its clip";
  }
  const std::vector<oxel::mapping::mapping_data> made = manager().get_device_mappings("MIDI");
  const auto combo = std::find_if(made.begin(), made.end(), [](const auto& m) { return m.local_event.id == 11; });
  ASSERT_NE(combo, made.end());
  EXPECT_EQ(combo->local_event.l_values, (std::vector<std::int32_t>{0, 5, 9}));
  EXPECT_EQ(manager().get_device_mappings("MIDI").back().local_event.min_value, -2.0) << "the slider's range";
  EXPECT_EQ(manager().get_device_mappings("Audio").front().external_event.rescale_max, 1.0)
      << "the source's default event";
}

// A second source onto a mapped item asks first; each preset has its own sub-menu.
TEST_F(mapping_manager_test, a_mapped_item_is_mapped_again_only_when_the_operator_says_yes) {
  const named_source midi("MIDI");
  const named_source desk("Art-Net");
  auto& ui = *oxel::singleton<oxel::oglui::oglui_interface>::get_instance();
  auto* panel = new oxel::oglui::container("Clip", 900, true, true, false, {0, 0});
  auto* fader = new oxel::oglui::slider("Opacity", 12, 0.0, 0.0, 100.0);
  fader->set_string_id("</cid> 3 ");
  panel->add_item(fader);
  ui.add_container(panel);
  ui.set_event_callback([this](oxel::oglui::event& e) {
    manager().on_local_event(e);
    manager().on_oglui_event(e);
    return true;
  });
  const std::int32_t preset_id = manager().create_preset();
  oxel::oglui::contextual_menu menu("", 100);
  manager().build_mapping_menu(&menu, 260, 261);
  ASSERT_EQ(menu.get_sub_menus().size(), 2u);
  const oxel::oglui::contextual_menu& second = *menu.get_sub_menus().back();
  EXPECT_EQ(second.get_label(), "Create in I/O preset " + std::to_string(preset_id));
  const std::string entry = second.get_items_widget()->get_items().front()->get_string_id();
  EXPECT_EQ(entry, std::to_string(preset_id) + "\nMIDI");

  // The item stays the same in every call and only the entry varies, so from the second successful
  // choice on the local item is already mapped.
  const auto choose = [&](const std::string& string_id) {
    oxel::oglui::event e;
    e.event_type = oxel::oglui::event_type::button_pressed;
    e.string_id = string_id;
    e.caller_id = 12;
    e.caller_string_id = "</cid> 3 ";
    return manager().create_mapping(e);
  };
  ASSERT_TRUE(choose(entry));
  // Choosing an entry of a preset also makes that preset the current one.
  EXPECT_EQ(manager().get_current_preset_id(), preset_id);
  // A reference to the preset's own map, so the checks after each answer see its present contents.
  const auto& filed = manager().find_preset(preset_id)->mappings;
  ASSERT_EQ(filed.at("MIDI").size(), 1u);
  const oxel::mapping::mapping_data& made = filed.at("MIDI").front();
  EXPECT_EQ(made.local_event.rescale_max, 100.0);
  EXPECT_EQ(made.id, 0) << "the preset's own next id";
  EXPECT_EQ(manager().get_mapping_count(), 0u) << "the global preset is untouched";

  // "No" has to come first: it files nothing, so the same choice raises the question again. After
  // a "Yes" the repeated choice would equal the stored mapping.
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    ASSERT_TRUE(choose(std::to_string(preset_id) + "\nArt-Net"));
    ASSERT_TRUE(manager().is_mapping_question_open());
    ASSERT_FALSE(ui.get_modal_containers().empty());
    auto* box = dynamic_cast<oxel::oglui::message_box*>(ui.get_modal_containers().back());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->get_title(), "Warning");
    EXPECT_EQ(box->get_message(),
              "This LOCAL ITEM is already mapped.\n\n 'Opacity' with ID '12 - Clip 3'\n\n"
              "Do you want to proceed with the mapping anyway ?");
    EXPECT_EQ(box->get_buttons()[0].key, 27);
    EXPECT_EQ(box->get_buttons()[1].key, 13);
    if (yes) box->on_button_2(oxel::oglui::event());
    else box->on_button_1(oxel::oglui::event());
    ui.deliver_events();
    EXPECT_FALSE(manager().is_mapping_question_open());
    EXPECT_EQ(filed.count("Art-Net"), yes ? 1u : 0u);
  }
  // The MIDI mapping holds id 0 and this one gets 1, so the choice answered "No" used up no id.
  EXPECT_EQ(filed.at("Art-Net").front().id, 1);
}

// A source's event matched on its own thread reaches the local items at the
// next update, each as its item type takes the share of the external range;
// an inactive mapping and a button under half are not sent.
TEST_F(mapping_manager_test, matched_events_reach_their_items_at_the_next_update) {
  named_source desk("Desk");
  std::vector<oxel::oglui::event> sent;
  oxel::oglui::test::ui().set_event_callback([&sent](oxel::oglui::event& e) {
    sent.push_back(e);
    return true;
  });
  // One mapping and the value its control will report. The ids run from 1 in array order, so the
  // item with id n is at index n - 1.
  struct mapped {
    int item_type, id;
    double value;  // external, over 0..10
    bool dynamic;
  };
  const mapped items[] = {
      {oxel::oglui::type_slider, 1, 5.0, false}, {oxel::oglui::type_toggle, 2, 7.0, false},
      {oxel::oglui::type_combo, 3, 5.0, false},  {oxel::oglui::type_button, 4, 2.0, false},
      {oxel::oglui::type_button, 5, 9.0, false}, {oxel::oglui::type_slider, 6, 5.0, true},
  };
  for (const mapped& m : items) {
    oxel::mapping::mapping_data d;
    d.external_device_type = "Desk";
    // A dynamic mapping is inactive when added. Item 6 is matched like the others but must not be
    // sent.
    d.dynamic = m.dynamic;  // starts inactive
    d.local_event.item_type = m.item_type;
    d.local_event.id = m.id;
    d.local_event.event_type = oxel::oglui::event_type::value_changed;
    // A combo's share selects a position among its entries: 5 of 10 gives 0.5 * 3 = 1.5, cut to
    // index 1, which is the id 22. The others scale to 100, so the slider gets 50.
    d.local_event.rescale_max = m.item_type == oxel::oglui::type_combo ? 3.0 : 100.0;
    d.local_event.max_value = 3.0;
    d.local_event.l_values = {11, 22, 33};
    d.external_event.rescale_max = 10.0;
    d.external_event.min_value = m.id;  // tells the matching function which item it sees
    manager().add_mapping(d);
  }
  // The function is run on the external event of each mapping of the source. It sets the value to
  // apply and returns true to report a match.
  desk.send_external_event([&items](oxel::mapping::external_event_data& e) {
    e.value = items[static_cast<int>(e.min_value) - 1].value;
    return true;
  });
  // All six are matched. The inactive slider and the button at 0.2 are left out later, in
  // update(), which brings the events down to four.
  EXPECT_EQ(manager().get_matched_mappings().size(), 6u);
  EXPECT_TRUE(sent.empty()) << "nothing before the update";
  manager().update();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].id, 1);
  EXPECT_DOUBLE_EQ(sent[0].d_value, 50.0) << "half of 0..100";
  EXPECT_EQ(sent[1].id, 2);
  EXPECT_TRUE(sent[1].b_value) << "0.7 is above half";
  EXPECT_EQ(sent[2].id, 3);
  EXPECT_EQ(sent[2].i_value, 22) << "entry int(1.5) of the combo";
  EXPECT_EQ(sent[3].id, 5) << "the button at 0.2 is not pressed, the one at 0.9 is";
  for (const oxel::oglui::event& e : sent) EXPECT_TRUE(e.external_trigger);
  EXPECT_TRUE(manager().get_matched_mappings().empty());
}

// A handling of one applied mapping may drop others: a dropped one is not
// applied, the ones after it still are, and a relative trigger's new
// reference reaches its stored mapping; with few mappings due and with many.
TEST_F(mapping_manager_test, mappings_dropped_by_an_earlier_handling_are_passed_and_the_others_applied) {
  named_source desk("Desk");
  std::vector<int> sent;
  // Runs inside update(), while matched mappings are still waiting to be applied. Handling the
  // trigger, id 10, removes the mappings of "dropped", which are next in line in the first round.
  oxel::oglui::test::ui().set_event_callback([&](oxel::oglui::event& e) {
    sent.push_back(e.id);
    if (e.id == 10) {
      std::string removed;
      manager().write_object_mappings(removed, "dropped");
    }
    return true;
  });
  const struct {
    int item_type, id;
    const char* string_id;
    int mode;
  } items[] = {{oxel::oglui::type_button, 10, "trigger", 3},
               {oxel::oglui::type_slider, 20, "dropped", 0},
               {oxel::oglui::type_slider, 30, "kept", 0}};
  std::int32_t trigger = -1;
  for (const auto& m : items) {
    oxel::mapping::mapping_data d;
    d.external_device_type = "Desk";
    d.local_event.item_type = m.item_type;
    d.local_event.id = m.id;
    d.local_event.string_id = m.string_id;
    d.local_event.rescale_max = 100.0;
    d.external_event.mapping_mode = m.mode;
    d.external_event.rescale_max = 1.0;  // the trigger's threshold
    // The returned id is kept for the trigger, because its stored mapping is looked up again after
    // each round.
    const std::int32_t id = manager().add_mapping(d);
    if (m.id == 10) trigger = id;
  }
  std::vector<int> expected{10, 30};
  // The first round has three mappings due, the second 43: trigger, kept, the one added back and
  // 40 more. The expected list grows along with them and never contains 20.
  for (const int more : {0, 40}) {
    for (int i = 0; i < more; ++i) {
      oxel::mapping::mapping_data d;
      d.external_device_type = "Desk";
      d.local_event.item_type = oxel::oglui::type_slider;
      d.local_event.id = 100 + i;
      d.local_event.rescale_max = 100.0;
      manager().add_mapping(d);
      expected.push_back(100 + i);
    }
    sent.clear();
    desk.send_external_event([](oxel::mapping::external_event_data& e) {
      // The value written here stays with the stored mapping until the next round: the trigger
      // reports 5 first and then, finding 5, reports 9. The step of 4 is past its threshold of 1.
      e.value = e.value == 5.0 ? 9.0 : 5.0;  // the trigger moves past its threshold each time
      return true;
    });
    manager().update();
    EXPECT_EQ(sent, expected) << more << " more mappings";
    ASSERT_NE(manager().find_mapping(trigger), nullptr);
    // The new reference has to arrive in the stored mapping and not just in the matched entry,
    // since the next round measures its movement from there.
    EXPECT_DOUBLE_EQ(manager().find_mapping(trigger)->local_event.last_value, more == 0 ? 5.0 : 9.0);
    if (more == 0) {
      // The first round removed this mapping for good. Without adding it again the second round
      // would have nothing to drop.
      oxel::mapping::mapping_data again;  // the dropped one comes back for the second round
      again.external_device_type = "Desk";
      again.local_event.item_type = oxel::oglui::type_slider;
      again.local_event.id = 20;
      again.local_event.string_id = "dropped";
      manager().add_mapping(again);
    }
  }
}
