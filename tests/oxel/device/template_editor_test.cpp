// The "Custom Fixtures" window: its events under the channel and value
// checks, local and from another server, the rows it shows, and the file
// dialogs' answers.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/io/dmx/artnet_fixture_manager.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/temp_folder.h"

namespace oxel::io::dmx {
namespace {

namespace oglui = oxel::oglui;

constexpr int b = 7300000;

class template_editor : public oglui::test::oglui_fixture {
 protected:
  void SetUp() override {
    oglui_fixture::SetUp();
    oglui::test::ui().set_surface_size(800, 600);
    m.oglui_base_id_ = b;
    fixture_template& t = *m.add_template();
    fixture_control a;
    a.name = "A";
    t.set_control(a);
    fixture_control c = a;
    c.name = "C";
    c.dmx_channel = 5;
    c.dmx_channel_fine = 6;
    t.set_control(c);
  }

  // An event of the item at the offset, for the control row at `key`.
  oglui::event row_event(int offset, std::int32_t key, const std::string& text, bool network = false) {
    oglui::event e(7, b + offset);
    e.string_id = "0 " + std::to_string(key);
    e.s_value = text;
    e.network_event = network;
    return e;
  }
  void send(const oglui::event& e) { m.on_template_editor_event(e); }
  const std::map<std::int32_t, fixture_control>& controls() { return m.find_template(0)->controls; }
  std::vector<std::string> messages() const {
    std::vector<std::string> texts;
    for (oglui::container* c : oglui::test::ui().get_modal_containers())
      if (auto* box = dynamic_cast<oglui::message_box*>(c)) texts.push_back(box->get_message());
    return texts;
  }

  artnet_fixture_manager m;
};

const std::string channel_used = "This DMX Channel is already used by another control.";

TEST_F(template_editor, breaks_are_held_to_1_to_8_and_a_used_channel_is_refused_locally_only) {
  struct step {
    int offset;
    std::int32_t key;
    const char* text;
    bool network;
    std::vector<std::int32_t> keys_after;
    int messages_after;
  };
  const step steps[] = {
      {598, 5, "0", false, {0, 5}, 0},                 // 1: the same key, nothing
      {598, 5, "9", false, {0, 7 * 512 + 5}, 0},       // held to 8
      {598, 7 * 512 + 5, "-4", false, {0, 5}, 0},      // held to 1
      {584, 0, "6", false, {0, 5}, 1},                 // channel 6 is C's
      {584, 0, "6", true, {0, 5}, 1},                  // refused without a message
      {598, 5, "2", false, {0, 512 + 5}, 1},           // C on break 2
      {584, 0, "6", false, {5, 512 + 5}, 1},           // channel 6 of break 1 is free now
      {584, 5, "0", false, {-1, 512 + 5}, 1},          // channel 0 is stored as -1
      {584, -1, "16777218", false, {-1, 512 + 5}, 1},  // beyond the channels' reach
      {584, -1, "16777217", false, {512 + 5, 16777216}, 1},  // the farthest
  };
  for (const step& s : steps) {
    SCOPED_TRACE(std::to_string(s.offset) + " " + s.text);
    send(row_event(s.offset, s.key, s.text, s.network));
    std::vector<std::int32_t> keys;
    for (const auto& [key, control] : controls()) {
      keys.push_back(key);
      EXPECT_EQ(control.get_key(), key);
    }
    EXPECT_EQ(keys, s.keys_after);
    EXPECT_EQ(messages().size(), static_cast<std::size_t>(s.messages_after));
  }
  EXPECT_EQ(messages().front(), channel_used);
  EXPECT_EQ(controls().at(512 + 5).break_group_value_, 2);
}

TEST_F(template_editor, fine_channels_are_checked_against_the_break_and_reset_by_a_new_depth) {
  // A is 8-bit at channel 0 with fine channel 1; C is at 5.
  send(row_event(599, 0, "1"));
  EXPECT_EQ(controls().at(0).dmx_channel_fine, 1) << "its own channel";
  send(row_event(599, 0, "6"));
  EXPECT_EQ(controls().at(0).dmx_channel_fine, 1) << "C's channel";
  send(row_event(599, 0, "7"));
  EXPECT_EQ(controls().at(0).dmx_channel_fine, 6) << "C's fine channel is free while C is 8-bit";
  EXPECT_EQ(messages().size(), 2u);
  send(row_event(599, 0, "10"));
  EXPECT_EQ(controls().at(0).dmx_channel_fine, 9);

  oglui::event sixteen = row_event(585, 0, "");
  sixteen.i_value = 2;
  send(sixteen);
  EXPECT_EQ(controls().at(0).channel_depth, 2);
  EXPECT_EQ(controls().at(0).dmx_channel_fine, 1) << "channel + 1, the earlier fine channel dropped";
  send(row_event(599, 0, "2"));
  EXPECT_EQ(messages().size(), 3u) << "its own fine channel while 16-bit";
  send(row_event(599, 5, "2"));
  EXPECT_EQ(controls().at(5).dmx_channel_fine, 6) << "A's fine channel, also for C";
  EXPECT_EQ(messages().size(), 4u);
  for (const std::string& text : messages()) EXPECT_EQ(text, channel_used);
}

TEST_F(template_editor, types_ranges_and_predefined_values) {
  send(row_event(588, 0, "40"));
  send(row_event(587, 0, "-2.5"));
  send(row_event(589, 0, "abc"));
  oglui::event same_type = row_event(586, 0, "");
  same_type.i_value = 1;
  send(same_type);
  EXPECT_EQ(controls().at(0).min_value, -2.5) << "the same type keeps the range";
  EXPECT_EQ(controls().at(0).max_value, 40.0);
  EXPECT_EQ(controls().at(0).value, 0.0) << "not a number reads as 0";

  oglui::event combo = same_type;
  combo.id = b + 586;
  combo.i_value = 2;
  send(combo);
  EXPECT_EQ(controls().at(0).max_value, 255.0) << "another type takes its defaults";
  m.find_template(0)->controls.at(0).predefined_values = {{0, "Open"}, {5, "Dots"}};
  oglui::event add_value = row_event(591, 0, "");
  add_value.i_value = -1;
  send(add_value);
  EXPECT_EQ(controls().at(0).predefined_values.at(6), "Attribute 6");
  EXPECT_EQ(controls().at(0).selected_predefined_value, 6);
  send(row_event(593, 0, "5"));
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "Error : This value is already used by another attribute.");
  send(row_event(593, 0, "9"));
  EXPECT_EQ(controls().at(0).predefined_values.count(6), 0u);
  EXPECT_EQ(controls().at(0).predefined_values.at(9), "Attribute 6");
  send(row_event(592, 0, "Spin"));
  EXPECT_EQ(controls().at(0).predefined_values.at(9), "Spin");
  send(oglui::event(0, b + 594));
  EXPECT_EQ(controls().at(0).predefined_values.size(), 3u) << "a button without a row changes nothing";
  oglui::event remove = row_event(594, 0, "");
  send(remove);
  EXPECT_EQ(controls().at(0).predefined_values.count(9), 0u);
  EXPECT_EQ(controls().at(0).selected_predefined_value, -2);
}

TEST_F(template_editor, edits_reach_the_fixtures_and_every_handled_id_asks_for_new_fixture_panels) {
  m.create_fixture_from_template(m.find_template(0), "");
  m.fixtures[0]->fixture_template.controls.at(0).value = 50.0;
  send(row_event(588, 0, "255"));
  EXPECT_DOUBLE_EQ(m.fixtures[0]->fixture_template.controls.at(0).value, 127.5);
  EXPECT_DOUBLE_EQ(m.presets[0].fixtures[0]->fixture_template.controls.at(0).max_value, 255.0);
  oglui::event deleted(0, b + 583);
  deleted.event_type = 0;
  deleted.caller_string_id = "0 5";
  send(deleted);
  EXPECT_EQ(controls().count(5), 0u);
  EXPECT_EQ(m.fixtures[0]->fixture_template.controls.count(5), 0u);
  EXPECT_EQ(m.presets[0].fixtures[0]->fixture_template.controls.count(5), 0u);

  for (int offset : {576, 581, 600}) {
    m.rebuild_fixture_panels = false;
    send(oglui::event(0, b + offset));
    EXPECT_FALSE(m.rebuild_fixture_panels) << offset;
  }
  m.rebuild_fixture_panels = false;
  send(row_event(598, 99, "3"));
  EXPECT_TRUE(m.rebuild_fixture_panels) << "also when nothing changed";
}

TEST_F(template_editor, templates_are_made_renamed_and_deleted_from_the_list) {
  oglui::event add(0, b + 577);
  add.network_event = true;
  send(add);
  ASSERT_EQ(m.templates.size(), 2u);
  EXPECT_EQ(m.templates[1]->name, "Custom 2");
  EXPECT_EQ(m.current_custom_fixture_id, 1);
  oglui::event rename(0, b + 580);
  rename.event_type = 7;
  rename.caller_id = 1;
  rename.s_value = "Wash";
  send(rename);
  EXPECT_EQ(m.templates[1]->name, "Wash");
  oglui::event select = rename;
  select.event_type = 13;
  select.caller_id = 0;
  send(select);
  EXPECT_EQ(m.current_custom_fixture_id, 0);
  m.create_fixture_from_template(m.find_template(0), "");
  oglui::event remove = select;
  remove.event_type = 0;
  send(remove);
  ASSERT_EQ(m.templates.size(), 1u);
  EXPECT_EQ(m.current_custom_fixture_id, 0) << "deleting leaves the current id";
  EXPECT_EQ(m.fixtures[0]->fixture_template.controls.size(), 2u);

  oglui::event new_control(0, b + 582);
  new_control.string_id = "0";
  send(new_control);
  EXPECT_TRUE(m.templates[0]->controls.empty()) << "the current template was deleted";
  new_control.string_id = "1";
  send(new_control);
  EXPECT_EQ(m.templates[0]->controls.size(), 1u);
}

TEST_F(template_editor, the_window_lists_templates_and_an_8_bit_fine_cell_is_empty_and_disabled) {
  m.find_template(0)->controls.at(5).channel_depth = 2;
  m.find_template(0)->controls.at(5).dmx_channel_fine = 11;
  send(oglui::event(0, b + 575));
  auto* window = oglui::test::ui().get_container(b + 576, oglui::type_widget);
  ASSERT_NE(window, nullptr);
  m.refresh_custom_fixtures_list();
  m.refresh_template_controls_panel();
  auto* rows = dynamic_cast<oglui::list*>(window->find_item(b + 580, oglui::type_list));
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->get_row_count(), 1);
  EXPECT_EQ(rows->get_list_item(0)->get_label(), "Custom 1");
  EXPECT_EQ(rows->get_selected_index(), 0);
  auto* fine_a = dynamic_cast<oglui::label*>(window->find_item_by_string_id(b + 599, "0 0", oglui::type_label));
  auto* fine_c = dynamic_cast<oglui::label*>(window->find_item_by_string_id(b + 599, "0 5", oglui::type_label));
  ASSERT_NE(fine_a, nullptr);
  ASSERT_NE(fine_c, nullptr);
  EXPECT_EQ(fine_a->get_label(), "");
  EXPECT_FALSE(fine_a->is_enabled());
  EXPECT_EQ(fine_c->get_label(), "12");
  EXPECT_TRUE(fine_c->is_enabled());
  auto* type = dynamic_cast<oglui::combo*>(window->find_item_by_string_id(b + 586, "0 5", oglui::type_combo));
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->get_selected_id(), 1);

  // A Combo row offers "New..." and the predefined values, refreshed after
  // each change.
  fixture_control& c = m.find_template(0)->controls.at(5);
  c.control_type = 2;
  c.predefined_values = {{0, "Open"}, {1, "Dots"}};
  m.build_template_controls_panel(nullptr);
  oglui::event add_value = row_event(591, 5, "");
  add_value.i_value = -1;
  send(add_value);
  m.refresh_template_controls_panel();
  auto* values = dynamic_cast<oglui::combo*>(window->find_item_by_string_id(b + 591, "0 5", oglui::type_combo));
  ASSERT_NE(values, nullptr);
  ASSERT_EQ(values->get_item_count(), 4);
  EXPECT_EQ(values->get_item(0)->name, "New...");
  EXPECT_EQ(values->get_item(3)->name, "Attribute 2");
  EXPECT_EQ(values->get_selected_id(), 2);
  auto* text = dynamic_cast<oglui::label*>(window->find_item_by_string_id(b + 592, "0 5", oglui::type_label));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->get_label(), "Attribute 2");

  // A new template joins the list, and a new control the panel.
  send(oglui::event(0, b + 577));
  m.refresh_custom_fixtures_list();
  EXPECT_EQ(rows->get_row_count(), 2);
  EXPECT_EQ(rows->get_selected_index(), 1);
  oglui::event new_control(0, b + 582);
  new_control.string_id = "1";
  send(new_control);
  EXPECT_NE(window->find_item_by_string_id(b + 584, "1 0", oglui::type_label), nullptr);
  send(oglui::event(0, b + 575));
  EXPECT_EQ(oglui::test::ui().get_container(b + 576, oglui::type_widget), window) << "built once";
}

TEST_F(template_editor, the_dialogs_answers_export_and_import_only_for_local_confirmed_events) {
  test::temp_folder folder;
  oglui::event export_answer(0, b + 597);
  export_answer.b_value = true;
  export_answer.s_value = folder.file("spot");
  export_answer.network_event = true;
  send(export_answer);
  EXPECT_FALSE(std::ifstream(folder.file("spot.fix")).good());
  export_answer.network_event = false;
  send(export_answer);
  ASSERT_TRUE(std::ifstream(folder.file("spot.fix")).good());

  oglui::event import_answer(0, b + 596);
  import_answer.s_value = folder.file("spot.fix") + "|" + folder.file("spot.fix");
  send(import_answer);
  EXPECT_EQ(m.templates.size(), 1u) << "cancelled";
  import_answer.b_value = true;
  send(import_answer);
  ASSERT_EQ(m.templates.size(), 3u);
  EXPECT_EQ(m.templates[2]->controls.size(), 2u);
  EXPECT_EQ(m.current_custom_fixture_id, 2);

  // With the new file dialog on, the buttons ask for the files at once.
  const bool new_dialog = config_singleton::get_static_menu_state(31);
  config_singleton::set_static_menu_state(31, true);
  send(oglui::event(0, b + 579));
  send(oglui::event(0, b + 578));
  config_singleton::set_static_menu_state(31, new_dialog);
  const auto& modal = oglui::test::ui().get_modal_containers();
  ASSERT_EQ(modal.size(), 2u);
  EXPECT_EQ(modal[0]->get_label(), "Export fixture");
  EXPECT_EQ(modal[1]->get_label(), "Import fixture");
}

// An import travels to the other servers of the cluster on the dialog's
// answer, as the application sends it (its text form): the answer carries
// the manager's saved form, and the receiving manager takes it whole,
// quietly; a network event without a form leaves it alone.
TEST_F(template_editor, an_import_reaches_another_server_of_the_cluster_with_the_saved_form) {
  test::temp_folder folder;
  {
    std::ofstream out(folder.file("wash.xml"));
    out << "<MA>\n<FixtureType name=\"Wash\" mode=\"Basic\">\n<short_name>WashQ</short_name>\n"
           "<ChannelType attribute=\"DIM\" coarse=\"3\">\n<ChannelFunction from=\"0\" to=\"40\" />\n"
           "</ChannelType>\n</FixtureType>\n</MA>\n";
  }
  m.create_fixture_from_template(m.find_template(0), "Spot A");
  oglui::event answer(0, b + 596);
  answer.b_value = true;
  answer.s_value = folder.file("wash.xml");
  send(answer);
  ASSERT_EQ(m.templates.size(), 2u);
  std::ostringstream wire;
  oglui::event::write(wire, answer);
  oglui::event received;
  std::istringstream in(wire.str());
  oglui::event::read(in, received);
  received.network_event = true;

  artnet_fixture_manager peer;
  peer.oglui_base_id_ = b;
  peer.add_template()->name = "Peer's own";
  const auto modal_before = oglui::test::ui().get_modal_containers().size();
  for (const int offset : {578, 596}) {
    SCOPED_TRACE(offset);
    oglui::event bare(0, b + offset);
    bare.b_value = true;
    bare.s_value = answer.s_value;
    bare.network_event = true;
    m.on_template_editor_event(bare);
    peer.on_template_editor_event(bare);
    ASSERT_EQ(peer.templates.size(), 1u) << "no form, no change";
    EXPECT_EQ(m.templates.size(), 2u) << "the paths are not read on another server";
  }
  peer.on_template_editor_event(received);
  ASSERT_EQ(peer.templates.size(), 2u);
  EXPECT_EQ(peer.templates[0]->name, "Custom 1");
  EXPECT_EQ(peer.templates[1]->name, "WashQ");
  EXPECT_EQ(peer.templates[1]->ft_name, "Wash");
  ASSERT_EQ(peer.templates[1]->controls.count(2), 1u);
  EXPECT_DOUBLE_EQ(peer.templates[1]->controls.at(2).max_value, 40.0);
  EXPECT_EQ(peer.current_custom_fixture_id, 1);
  EXPECT_EQ(peer.next_generate_custom_fixture_id, 2);
  ASSERT_EQ(peer.fixtures.size(), 1u);
  EXPECT_EQ(peer.fixtures[0]->name, "Spot A");
  EXPECT_EQ(oglui::test::ui().get_modal_containers().size(), modal_before) << "no message or dialog";
}

}  // namespace
}  // namespace oxel::io::dmx
