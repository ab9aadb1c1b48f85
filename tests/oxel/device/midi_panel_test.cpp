// The MIDI module's page: slot rows and their styles, assignment to the
// selected slot only, the per-slot controls and the bounded message list.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/midi_interface.h"
#include "oxel/log_level.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/singleton.h"
#include "platform/midi/midi_system.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::io {
namespace {

namespace oglui = oxel::oglui;

// Each test starts with a fresh interface on a simulated system with inputs Keys and Pads and
// output Synth. Tests hand events straight to the module, then read the page's widgets, so what
// they see there was written by the module and not by a click.
class midi_page : public oglui::test::oglui_fixture {
 protected:
  // A control's id is this base plus an offset from midi_interface. It must equal the module's own
  // panel base, which the first test checks, or the lookups in item() miss.
  static constexpr int b = 10180000;
  void SetUp() override {
    oglui_fixture::SetUp();
    auto system = std::make_unique<platform::midi::simulated_system>(std::vector<std::string>{"Keys", "Pads"}, "",
                                                                     std::vector<std::string>{"Synth"});
    // Taken before the move below, which leaves system null. The shared state is how tests later
    // plug ports, send messages and count what is open.
    ports = system->get_state();
    // Set before build_ui, as the first test expects the device names in the choice lists without
    // calling update.
    midi.set_system(std::move(system));
    page = new oglui::widget("MIDI", b, true, false, true);
    oglui::test::ui().add_container(page);
    midi.build_ui(page);
  }
  void TearDown() override {
    // The mapping manager is a singleton, so it is destroyed here to keep its state from reaching
    // the next test. The midi member is still alive at this point and goes with the fixture
    // afterwards.
    singleton<mapping::mapping_manager>::destroy_instance();
    oglui_fixture::TearDown();
  }
  template <typename T>
  T* item(int offset) {
    // Null when no widget has the id or when it is of another type, so callers check the result
    // before relying on it.
    return dynamic_cast<T*>(page->find_item(b + offset, oglui::type_any));
  }
  // The slot travels as text in string_id and is needed by the per-slot controls; lists and
  // buttons leave it empty. Combos and lists carry their value in i_value, toggles in b_value.
  void send(int offset, int kind, int i_value, bool b_value = false, const std::string& slot = "") {
    oglui::event e;
    e.id = b + offset;
    e.event_type = kind;
    e.i_value = i_value;
    e.b_value = b_value;
    e.string_id = slot;
    midi.on_ui_event(e);
  }
  std::vector<std::string> rows(int offset) {
    std::vector<std::string> out;
    // A missing list gives an empty vector, so a whole-list comparison fails cleanly. Indexing the
    // result, as in rows(...)[3], needs that row to exist.
    if (auto* l = item<oglui::list>(offset))
      for (int i = 0; i < l->get_row_count(); ++i) out.push_back(l->get_list_item(i)->get_label());
    return out;
  }

  midi_interface midi;
  std::shared_ptr<platform::midi::simulated_system::state> ports;
  oglui::widget* page = nullptr;
};

TEST_F(midi_page, lists_six_slots_each_side_and_the_devices_to_choose) {
  EXPECT_EQ(midi.get_panel_base_id(), b);
  const std::vector<std::string> empty = {"1- No Device", "2- No Device", "3- No Device",
                                          "4- No Device", "5- No Device", "6- No Device"};
  // Labels count from one while slots count from zero: slot 0 reads "1- No Device".
  EXPECT_EQ(rows(midi_interface::input_slot_list), empty);
  EXPECT_EQ(rows(midi_interface::output_slot_list), empty);
  // Row 0 is "No Device", so a port's row is its index plus one: Pads, port 1, is row 2.
  EXPECT_EQ(rows(midi_interface::input_choice_list), (std::vector<std::string>{"No Device", "Keys", "Pads"}));
  EXPECT_EQ(rows(midi_interface::output_choice_list), (std::vector<std::string>{"No Device", "Synth"}));
  for (int column : {midi_interface::input_universe_column, midi_interface::feedback_column,
                     midi_interface::high_res_column, midi_interface::output_universe_column}) {
    auto* c = item<oglui::container>(column);
    ASSERT_NE(c, nullptr) << column;
    EXPECT_EQ(c->get_item_count(), midi_interface::slot_count) << column;
  }
  auto* combo = dynamic_cast<oglui::combo*>(item<oglui::container>(midi_interface::input_universe_column)->get_item_at_index(0));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->get_item_count(), 16);
  EXPECT_EQ(combo->get_selected_id(), 0);
}

TEST_F(midi_page, a_chosen_device_goes_to_the_selected_slot_only_and_a_missing_one_shows_as_such) {
  // Selection comes first, because the choice event carries only the device row and no slot.
  send(midi_interface::input_slot_list, oglui::event_type::selection_changed, 3);
  EXPECT_EQ(midi.get_selected_input_slot(), 3);
  send(midi_interface::input_choice_list, oglui::event_type::selection_changed, 2);
  for (int i = 0; i < midi_interface::slot_count; ++i)
    EXPECT_EQ(midi.get_input_slot(i).device.model_name, i == 3 ? "Pads" : "No Device") << i;
  EXPECT_EQ(midi.get_output_slot(3).device.model_name, "No Device");
  EXPECT_EQ(rows(midi_interface::input_slot_list)[3], "4- Pads");
  EXPECT_EQ(item<oglui::list>(midi_interface::input_choice_list)->get_selected_index(), 2);

  // A saved device that is not connected keeps its slot, in the warning style.
  io_device_info gone;
  gone.type = midi_interface::input_port_type;
  gone.model_name = "Unplugged";
  // Assigned without an event, so update_ui is called to bring the rows up to date before they are
  // read.
  midi.assign_input_device(1, gone);
  midi.update_ui();
  auto* slots = item<oglui::list>(midi_interface::input_slot_list);
  EXPECT_EQ(slots->get_list_item(1)->get_label(), "2- Unplugged");
  EXPECT_EQ(slots->get_list_item(1)->get_style(), 18);
  EXPECT_EQ(slots->get_list_item(3)->get_style(), 15);

  send(midi_interface::output_slot_list, oglui::event_type::selection_changed, 5);
  send(midi_interface::output_choice_list, oglui::event_type::selection_changed, 1);
  EXPECT_EQ(midi.get_output_slot(5).device.model_name, "Synth");
  // These events name their slot themselves, counted from zero. The high-res toggle goes to slot 2
  // while input slot 3 is selected, which shows that the selection plays no part.
  send(midi_interface::input_universe_combo, oglui::event_type::selection_changed, 12, false, "3");
  send(midi_interface::output_universe_combo, oglui::event_type::selection_changed, 4, false, "5");
  send(midi_interface::feedback_toggle, oglui::event_type::value_changed, 0, true, "3");
  send(midi_interface::high_res_toggle, oglui::event_type::value_changed, 0, true, "2");
  EXPECT_EQ(midi.get_input_slot(3).universe, 12);
  EXPECT_EQ(midi.get_output_slot(5).universe, 4);
  EXPECT_TRUE(midi.get_input_slot(3).feedback);
  EXPECT_FALSE(midi.get_input_slot(2).feedback);
  EXPECT_TRUE(midi.get_input_slot(2).high_res);

  // Slots 1 and 3 both hold inputs, but only Pads has a port, so one input opens. Synth is output
  // port 0.
  midi.update();
  EXPECT_EQ(ports->open_input_count(), 1) << "the update opened the assigned input";
  EXPECT_EQ(ports->open_output_ports(), std::vector<int>{0});
  auto* fb = dynamic_cast<oglui::toggle*>(item<oglui::container>(midi_interface::feedback_column)->get_item_at_index(3));
  ASSERT_NE(fb, nullptr);
  EXPECT_TRUE(fb->get_value());
}

TEST_F(midi_page, the_message_list_shows_received_and_sent_messages_and_keeps_the_newest_hundred) {
  auto* messages = item<oglui::container>(midi_interface::message_list);
  ASSERT_NE(messages, nullptr);
  midi.assign_input_device(0, midi.get_input_choices()[1]);
  // The port has to be open before the simulated send below can succeed.
  midi.update();
  send(midi_interface::show_messages_toggle, oglui::event_type::value_changed, 0, true);
  // The status byte is split for display: 0x93 is command 0x90 (144) and channel 3.
  ASSERT_TRUE(ports->send(0, {0x93, 60, 100}));
  // Universe 2 is listed as 3, since the list counts universes from one.
  midi.send({2, 0xB0, 1, 7, 9});
  midi.update();
  ASSERT_EQ(messages->get_item_count(), 2);
  const auto texts = [&](int row) {
    std::vector<std::string> out;
    auto* r = dynamic_cast<oglui::container*>(messages->get_item_at_index(row));
    for (int i = 0; r != nullptr && i < r->get_item_count(); ++i) out.push_back(r->get_item_at_index(i)->get_label());
    return out;
  };
  EXPECT_EQ(texts(0), (std::vector<std::string>{"IN", "1", "144", "3", "60", "100"}));
  EXPECT_EQ(texts(1), (std::vector<std::string>{"OUT", "3", "176", "1", "7", "9"}));

  // 130 messages, data bytes within 7 bits: the last is controller 2, value 1.
  for (int i = 0; i < 130; ++i)
    ports->send(0, {0xB0, static_cast<unsigned char>(1 + i / 128), static_cast<unsigned char>(i % 128)});
  // The two earlier rows and these 130 make 132, more than the list keeps, so the oldest go and
  // the last row is i = 129.
  midi.update();
  EXPECT_EQ(messages->get_item_count(), midi_interface::message_rows);
  EXPECT_EQ(texts(midi_interface::message_rows - 1), (std::vector<std::string>{"IN", "1", "176", "0", "2", "1"}))
      << "the newest row is kept last";

  send(midi_interface::show_messages_toggle, oglui::event_type::value_changed, 0, false);
  ports->send(0, {0xB0, 1, 1});
  midi.update();
  EXPECT_EQ(messages->get_item_count(), 0) << "off, the list is emptied";
}

// Controllers plugged in or pulled out: the port count the update checks
// starts a rescan on the finder's thread, whose list becomes the page's
// choices, and the slots' devices open again among the ports found. A change
// that keeps the count waits for "Refresh".
TEST_F(midi_page, ports_that_come_and_go_are_found_again_and_their_slots_reopened) {
  // Waits at most ten seconds, so a scan that hangs fails the caller's assertion and does not
  // block the run.
  const auto rescanned = [this] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (midi.is_scanning() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    midi.update();  // takes the scan over
    return !midi.is_scanning();
  };
  const auto input = [](const std::string& name, int port) {
    io_device_info info;
    info.type = midi_interface::input_port_type;
    info.model_name = name;
    info.id = std::to_string(port);
    return info;
  };
  midi.assign_input_device(0, input("Drums", 2));  // not plugged in yet
  midi.assign_input_device(1, input("Keys", 0));
  // Universe 5 is stored here, and the callback reports it as 6.
  midi.set_input_universe(0, 5);
  std::vector<std::int32_t> universes;
  // Declared after universes, so the handle is destroyed before the vector its lambda writes to.
  const auto heard = midi.get_message_callbacks().add_callback(
      [&universes](std::int32_t universe, unsigned char, unsigned char, unsigned char, double) {
        universes.push_back(universe);
      });
  // Capture starts after SetUp, so the counts below cover only the rescans of this test.
  const oxel::test::log_capture log;
  midi.update();
  ASSERT_EQ(ports->open_input_count(), 1);
  EXPECT_FALSE(midi.is_scanning()) << "the count has not changed";

  // Inputs go from two to three and outputs from one to two, which the next update notices.
  ports->set_ports({"Keys", "Pads", "Drums"}, {"Synth", "Lights"});
  midi.update();
  ASSERT_TRUE(rescanned());
  EXPECT_EQ(rows(midi_interface::input_choice_list), (std::vector<std::string>{"No Device", "Keys", "Pads", "Drums"}));
  EXPECT_EQ(rows(midi_interface::output_choice_list), (std::vector<std::string>{"No Device", "Synth", "Lights"}));
  EXPECT_EQ(ports->open_input_count(), 2) << "Keys, and Drums now that it is there";
  // The message is passed on during the send itself: universes is checked with no update in
  // between.
  ASSERT_TRUE(ports->send(2, {0x90, 60, 100}));
  EXPECT_EQ(universes, std::vector<std::int32_t>{6}) << "through the slot of Drums";
  EXPECT_EQ(log.count(INFO, "midi_interface : 3 input device(s), 2 output device(s)"), 1);

  ports->set_ports({"Keys", "Pads"}, {"Synth"});
  midi.update();
  ASSERT_TRUE(rescanned());
  EXPECT_EQ(rows(midi_interface::input_choice_list), (std::vector<std::string>{"No Device", "Keys", "Pads"}));
  EXPECT_EQ(ports->open_input_count(), 1);
  EXPECT_EQ(midi.get_input_slot(0).device, input("Drums", 2)) << "a slot keeps the device that went";
  EXPECT_EQ(rows(midi_interface::input_slot_list)[0], "1- Drums");

  // The same count with another port: nothing until "Refresh".
  ports->set_ports({"Keys", "Bass"}, {"Synth"});
  // Still two inputs and one output, so no scan starts and the list goes on showing Pads.
  midi.update();
  EXPECT_FALSE(midi.is_scanning());
  EXPECT_EQ(rows(midi_interface::input_choice_list)[2], "Pads");
  send(midi_interface::refresh_button, oglui::event_type::button_pressed, 0);
  ASSERT_TRUE(rescanned());
  EXPECT_EQ(rows(midi_interface::input_choice_list), (std::vector<std::string>{"No Device", "Keys", "Bass"}));
  EXPECT_EQ(ports->open_input_count(), 1) << "Keys opened again";
  // One each for the ports added, the ports removed and the refresh.
  EXPECT_EQ(log.count(INFO, "input device(s)"), 3) << "one listing per scan";
}

}  // namespace
}  // namespace oxel::io
