// The light sensor module on simulated sensor modules: readings, detection,
// slots, the module's record and its page.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/light_sensor_config.h"
#include "oxel/log_level.h"
#include "platform/yocto/yocto.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::io {
namespace {

namespace oglui = oxel::oglui;
namespace sim = platform::yocto::simulation;
using lsc = light_sensor_config;

// The ids come out in the iteration order of get_active_sensors(), and the tests compare them with
// ascending lists, so they rely on that container being ordered by slot id.
std::vector<int> slot_ids(const lsc& module) {
  std::vector<int> ids;
  for (const auto& [slot, sensor] : module.get_active_sensors()) ids.push_back(slot);
  return ids;
}

// Scripted modules, forgotten again after each test; the temporal option off.
class light_sensors : public ::testing::Test {
 protected:
  void SetUp() override { sim::reset(); }
  void TearDown() override {
    // State 37 is the switch the temporal test turns on. It is kept outside the module under test,
    // so without this reset it would carry over into the next test.
    config_singleton::set_static_menu_state(37, false);
    sim::reset();
  }
  // Plugs the modules and lists them, as the first event tick does.
  void start(lsc& module) {
    // Scripting with sim::plug and sim::fail_hub has to come before this pair of calls, because
    // the tests expect the detected sensors and the hub warnings as soon as start returns.
    module.init_api();
    module.handle_events();
  }
};

TEST_F(light_sensors, calibrated_values_become_inverted_12_bit_readings) {
  // The values follow 4095 - 4095 * calibrated / 1000 with any fraction rounded up: 1 gives
  // 4090.905 and becomes 4091, 500 gives 2047.5 and becomes 2048, 999 gives 4.095 and becomes 5.
  // The top end is pinned separately, as 1000 reads 1 and not 0.
  const std::pair<int, int> cases[] = {{0, 4095}, {1, 4091}, {2, 4087}, {500, 2048}, {999, 5}, {1000, 1}};
  for (const auto& [calibrated, raw] : cases) EXPECT_EQ(lsc::raw_from_calibrated(calibrated), raw) << calibrated;
}

TEST_F(light_sensors, the_temporal_option_shows_the_largest_of_the_last_ten_readings) {
  lsc module;
  auto sensor = std::make_shared<light_sensor>();
  sensor->hardware_id = "K.anButton1";
  module.add_available_sensor(sensor);
  // Before the first reading the two modes answer differently: -1 with the option off, 0 with it
  // on.
  EXPECT_EQ(module.get_value(*sensor), -1);
  config_singleton::set_static_menu_state(37, true);
  EXPECT_EQ(module.get_value(*sensor), 0);
  // Readings are addressed by hardware id, so no hub or simulated module is needed here. The
  // newest value is 200, but the window also holds 100 and 3000, and 3000 wins.
  for (const int raw : {100, 3000, 200}) module.set_sensor_value("K.anButton1", raw);
  EXPECT_EQ(module.get_value(*sensor), 3000);
  // With the 200 from before, these eight make nine readings newer than 3000, which is then the
  // oldest of the ten in the window.
  for (int i = 0; i < 8; ++i) module.set_sensor_value("K.anButton1", 150);
  EXPECT_EQ(module.get_value(*sensor), 3000) << "nine newer readings keep it";
  // The tenth newer reading pushes 3000 out. The window now holds 200 and nine times 150, so the
  // maximum drops to 200.
  module.set_sensor_value("K.anButton1", 150);
  EXPECT_EQ(module.get_value(*sensor), 200);
  // Switching the option off goes straight back to the latest reading, 150, although the window
  // still contains the larger 200.
  config_singleton::set_static_menu_state(37, false);
  EXPECT_EQ(module.get_value(*sensor), 150);
}

TEST_F(light_sensors, detected_inputs_are_configured_read_and_dropped_when_unplugged) {
  // One module with two inputs, which show up as anButton1 and anButton2. Their calibrated values
  // 500 and 1000 become the readings 2048 and 1 checked below.
  sim::plug("LIGHTMK1-A", {500, 1000});
  // Only the network hub fails. That must cost one warning and must not stop the detection of the
  // inputs on the other hub.
  sim::fail_hub("net", "hub unreachable");
  oxel::test::log_capture log;
  lsc module;
  start(module);
  EXPECT_EQ(log.count(WARNING, "YAPI::RegisterHub( NET ) error : hub unreachable"), 1);
  // This is a copy, so found keeps the readings of this moment while the module's own list moves
  // on. It also supplies the duplicate sensor further down.
  const std::vector<light_sensor> found = module.get_available_sensors();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].hardware_id, "LIGHTMK1-A.anButton1");
  EXPECT_EQ(found[0].friendly_name, "LIGHTMK1-A.anButton1");
  EXPECT_EQ(found[0].serial_number, "LIGHTMK1-A");
  EXPECT_EQ(found[0].function_id, "anButton1");
  EXPECT_EQ(found[0].value, 2048);
  EXPECT_EQ(found[1].value, 1);
  std::vector<std::string> writes;
  // The writes are flattened to text so that their order is compared too: each input gets its
  // sensitivity and calibration range first, and then persistentSettings is written on the module
  // itself, once per input.
  for (const auto& w : sim::attribute_writes()) writes.push_back(w.device_id + " " + w.name + "=" + w.value);
  EXPECT_EQ(writes, (std::vector<std::string>{
                        "LIGHTMK1-A.anButton1 sensitivity=1", "LIGHTMK1-A.anButton1 calibrationMin=0",
                        "LIGHTMK1-A.anButton1 calibrationMax=4095", "LIGHTMK1-A persistentSettings=1",
                        "LIGHTMK1-A.anButton2 sensitivity=1", "LIGHTMK1-A.anButton2 calibrationMin=0",
                        "LIGHTMK1-A.anButton2 calibrationMax=4095", "LIGHTMK1-A persistentSettings=1"}));

  sim::log("hub 1 ready");
  // A changed value reaches the module only through event handling, so the new reading 4095 and
  // the hub's log line are both checked after one handle_events.
  sim::set_value("LIGHTMK1-A.anButton1", 0);
  module.handle_events();
  EXPECT_EQ(module.get_available_sensors()[0].value, 4095);
  EXPECT_EQ(log.count(INFO, "hub 1 ready"), 1);

  module.add_detected_input("LIGHTMK1-A.anButton1");  // already there: nothing
  // This is a new object with the details of a sensor already listed. It is refused all the same,
  // so the duplicate check cannot rest on comparing pointers.
  module.add_available_sensor(std::make_shared<light_sensor>(found[1]));
  EXPECT_EQ(log.count(ERROR, "Light Sensor already detected : LIGHTMK1-A.anButton2"), 1);
  EXPECT_EQ(module.get_available_sensors().size(), 2u);

  // The slots have to exist before the module is unplugged, as the checks below are about slots
  // whose sensor has gone away.
  module.add_all_slots();
  sim::unplug("LIGHTMK1-A");
  // The sensor list is brought up to date in two steps, first the request and then the event tick.
  // The page test for unplugged slots does the same.
  module.request_device_list_update();
  module.handle_events();
  EXPECT_TRUE(module.get_available_sensors().empty());
  ASSERT_EQ(module.get_active_sensors().size(), 2u);
  // The available list and the slots have separate lifetimes: the list is empty now, yet both
  // slots remain. 4095 is the reading that arrived after the value was set to 0.
  EXPECT_EQ(module.get_active_sensors().begin()->second.value, 4095) << "the slot keeps the last reading";
  module.unregister_hubs();
  EXPECT_FALSE(module.is_timer_running());
}

TEST_F(light_sensors, a_failing_usb_hub_is_logged_and_finds_nothing) {
  sim::plug("LIGHTMK1-A", {10});
  sim::fail_hub("usb", "no USB access");
  oxel::test::log_capture log;
  lsc module;
  // Only the USB hub is scripted to fail, and that alone leaves the list empty although a module
  // is plugged.
  start(module);
  EXPECT_EQ(log.count(WARNING, "YAPI::RegisterHub( USB ) error : no USB access"), 1);
  EXPECT_TRUE(module.get_available_sensors().empty());
}

TEST_F(light_sensors, slots_are_added_removed_renamed_and_filled) {
  sim::plug("K1", {1, 2, 3});
  lsc module;
  start(module);
  // Ids start at 1 and go up by one, so three empty slots take 1, 2 and 3 and leave 4 as the next
  // id. A slot without a sensor carries the hardware id "Empty".
  module.add_empty_slot();
  module.add_empty_slot();
  module.add_empty_slot();
  ASSERT_EQ(module.get_next_id(), 4);
  EXPECT_EQ(module.get_active_sensors().at(1).hardware_id, "Empty");
  // This replaces the existing slots with one per available sensor and selects the first new one.
  // Ids are not reused: the empty slots 1 to 3 give way to 4 to 6, and the second call gives 7 to
  // 9.
  module.add_all_slots();
  EXPECT_EQ(slot_ids(module), (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(module.get_current_slot(), 4);
  module.add_all_slots();
  EXPECT_EQ(slot_ids(module), (std::vector<int>{7, 8, 9}));

  oxel::test::log_capture log;
  module.set_current_slot(7);
  // Slot 7 belongs to the first sensor, and this is the name the second one already has. The
  // rename is refused through the return value, so a caller has to check it.
  EXPECT_FALSE(module.rename_current_slot("K1.anButton2")) << "another sensor's name";
  EXPECT_TRUE(module.rename_current_slot("Left wall"));
  EXPECT_EQ(module.get_available_sensors()[0].friendly_name, "Left wall") << "the shared sensor is renamed too";
  // Removing a slot moves the selection even if another slot was current. Slot 7 was selected, but
  // removing 8 selects 9, the next one up; removing 9 leaves nothing above it, so the selection
  // falls back to 7.
  module.remove_active_light_sensor(8);
  EXPECT_EQ(module.get_current_slot(), 9);
  module.remove_active_light_sensor(9);
  EXPECT_EQ(module.get_current_slot(), 7);
  // An unknown id is reported with a warning and nothing more is expected of it.
  module.remove_active_light_sensor(42);
  EXPECT_EQ(log.count(WARNING, "Invalid Active Light Sensor : 42"), 1);
  module.unregister_hubs();
}

TEST_F(light_sensors, saved_slots_come_back_and_bind_to_arriving_sensors) {
  // Three saved slots: slot 3 with the name "Invalid", slot 5 with a name of its own, and a second
  // slot 5 for another sensor, which has to be dropped in favour of the first.
  const std::string saved =
      "<light_sensor_config>\n<view> 1 </view>\n<next_id> 6 </next_id>\n<sensor_details> 0 </sensor_details>\n"
      "<sensors_it>\n<slot_id>\n3\n</slot_id>\n<hardware_id>\nK2.anButton1\n</hardware_id>\n<friendly_name>\n"
      "Invalid\n</friendly_name>\n\n</sensors_it>\n"
      "<sensors_it>\n<slot_id>\n5\n</slot_id>\n<hardware_id>\nK1.anButton1\n</hardware_id>\n<friendly_name>\n"
      "Stage left\n</friendly_name>\n\n</sensors_it>\n"
      "<sensors_it>\n<slot_id>\n5\n</slot_id>\n<hardware_id>\nK9.anButton1\n</hardware_id>\n</sensors_it>\n"
      "</light_sensor_config>\n";
  lsc module;
  oxel::test::log_capture log;
  std::istringstream in(saved);
  // The record is read before any sensor is known, so the slots exist for a while with nothing but
  // their saved details and are bound only when start finds the modules.
  module.read_xml(in);
  EXPECT_EQ(log.count(WARNING, "light_sensor_config::operator>> : Light Sensor already present."), 1);
  EXPECT_EQ(slot_ids(module), (std::vector<int>{3, 5}));
  EXPECT_EQ(module.get_next_id(), 6);
  EXPECT_TRUE(module.is_editor_view());

  sim::plug("K1", {0});
  sim::plug("K2", {0});
  start(module);
  const auto slots = module.get_active_sensors();
  // The saved name wins over the name the arriving sensor brings. Slot 3 shows the other case: its
  // saved "Invalid" gives way to the sensor's own name.
  EXPECT_EQ(slots.at(5).friendly_name, "Stage left");
  EXPECT_EQ(slots.at(5).value, 4095) << "slot 5 follows the live sensor";
  EXPECT_EQ(slots.at(3).friendly_name, "K2.anButton1");

  std::ostringstream out;
  module.write_xml(out);
  // The expected text has the same layout as slot 5 in the saved record above, so what is written
  // can be read back.
  EXPECT_NE(out.str().find("<sensors_it>\n<slot_id>\n5\n</slot_id>\n<hardware_id>\nK1.anButton1\n</hardware_id>\n"
                           "<friendly_name>\nStage left\n</friendly_name>\n\n</sensors_it>\n"),
            std::string::npos)
      << out.str();
  module.unregister_hubs();
}

TEST_F(light_sensors, a_broken_slot_costs_only_its_own_pieces) {
  struct broken_case {
    std::string slot;  // between "<sensors_it>\n" and the end of the record
    std::vector<int> slots;
    std::string name;  // slot 3's name
    std::string fault;  // the one warning's, naming slot 3
  };
  const std::vector<broken_case> cases{
      // A value without its closing tag costs the piece after it, not the slot
      // or the slots after it.
      {"<slot_id>\n3\n</slot_id>\n<hardware_id>\nK2.anButton1\n<friendly_name>\nLeft\n</friendly_name>\n"
       "</sensors_it>\n<sensors_it>\n<slot_id>\n5\n</slot_id>\n</sensors_it>\n",
       {3, 5},
       "K2.anButton1",
       "light sensor slot 3 \"K2.anButton1\": the saved record has \"<friendly_name>\" where </hardware_id> belongs"},
      // A slot left open ends with the record.
      {"<slot_id>\n3\n</slot_id>\n<hardware_id>\nK2.anButton1\n</hardware_id>\n",
       {3},
       "K2.anButton1",
       "light sensor slot 3 \"K2.anButton1\": the saved record has \"</light_sensor_config>\" where </sensors_it> "
       "belongs"},
  };
  for (const broken_case& c : cases) {
    // The extra tag after the record shows where reading stops. A reader that ran past the closing
    // tag while recovering would swallow it, and with it part of the next section.
    std::istringstream in("<light_sensor_config>\n<next_id> 4 </next_id>\n<sensors_it>\n" + c.slot +
                          "</light_sensor_config>\n<next_section>\n");
    lsc module;
    oxel::test::log_capture log;
    module.read_xml(in);
    EXPECT_EQ(log.count(WARNING, c.fault + "; reading goes on"), 1)
        << c.slot << ::testing::PrintToString(log.texts(WARNING));
    // The exact count matters as well as the text: one fault must give one warning, with no
    // follow-up warnings from the pieces after it.
    EXPECT_EQ(log.count(WARNING), 1) << c.slot << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR), 0) << c.slot;
    EXPECT_EQ(slot_ids(module), c.slots) << c.slot;
    // In both cases the name falls back to the hardware id. In the first, "Left" is lost because
    // its opening tag was used up where </hardware_id> belonged; in the second, no name was saved.
    EXPECT_EQ(module.get_active_sensors().at(3).friendly_name, c.name) << c.slot;
    EXPECT_EQ(module.get_next_id(), 4);
    std::string next;
    EXPECT_TRUE(in >> next);
    EXPECT_EQ(next, "<next_section>") << c.slot;
  }
}

// The page in a fresh interface.
class light_sensor_page : public oglui::test::oglui_fixture {
 protected:
  // The tests reach the page's controls by adding one of the module's offsets to this base, which
  // is also the id the page widget is created with.
  static constexpr int b = 10163000;
  void SetUp() override {
    // The base fixture goes first because the page is added to its interface below. The sensors
    // are detected before build_ui, so the page is built with both of them known.
    oglui_fixture::SetUp();
    sim::reset();
    sim::plug("K1", {0, 1000});
    module.init_api();
    module.handle_events();
    page = new oglui::widget("Light Sensors", b, true, false, true);
    oglui::test::ui().add_container(page);
    module.build_ui(page);
  }
  void TearDown() override {
    // Teardown runs in the opposite order: the module lets go of its hubs before the simulation is
    // reset and the interface is taken down.
    module.unregister_hubs();
    sim::reset();
    oglui_fixture::TearDown();
  }
  oglui::container* container(int offset) {
    // The result is null if the item is missing or is not a container. The item is looked up on
    // each call, so tests do not hold on to a pointer across a rebuild.
    return dynamic_cast<oglui::container*>(oglui::test::ui().get_item(b + offset, oglui::type_any));
  }
  void send(int offset, int type, const std::string& text = std::string(), bool network = false) {
    oglui::event e;
    e.id = b + offset;
    e.event_type = type;
    e.s_value = text;
    e.b_value = true;
    e.network_event = network;
    // The event goes directly to the module's handler, without passing through a widget, so the
    // control itself does not change state. b_value is true in each event sent this way.
    module.on_ui_event(e);
  }
  lsc module;
  oglui::widget* page = nullptr;
};

TEST_F(light_sensor_page, the_monitor_shows_one_card_per_sensor_only_while_displayed) {
  oglui::container* cards = container(lsc::monitor);
  ASSERT_EQ(cards->get_item_count(), 2);
  auto* first = dynamic_cast<oglui::container*>(cards->get_item_at_index(0));
  EXPECT_EQ(first->get_label(), "K1.anButton1");
  // The label is searched for on each call, so the text is the current one. front() requires that
  // the card has such a label.
  const auto reading = [&] {
    return dynamic_cast<oglui::label*>(first->find_items(b + lsc::reading_text, oglui::type_label).front())->get_label();
  };
  EXPECT_EQ(reading(), "4095");
  page->set_visible(false);
  sim::set_value("K1.anButton1", 500);
  // The two calls do different work: handle_events takes in new readings, update refreshes the
  // page. While the page is hidden only the first has a visible effect, so the label stays at 4095
  // while the sensor already reads 2048.
  module.handle_events();
  module.update();
  EXPECT_EQ(reading(), "4095") << "no refresh work while hidden";
  EXPECT_EQ(module.get_available_sensors()[0].value, 2048) << "the readings still arrive";
  page->set_visible(true);
  module.update();
  EXPECT_EQ(reading(), "2048");
  EXPECT_TRUE(first->find_items(b + lsc::serial_label, oglui::type_label).empty());

  // The serial and input labels exist only while details are on. The cards are fetched again after
  // the update instead of being reached through first.
  send(lsc::details_toggle, oglui::event_type::value_changed);
  module.update();
  for (int i = 0; i < 2; ++i) {
    auto* card = dynamic_cast<oglui::container*>(container(lsc::monitor)->get_item_at_index(i));
    ASSERT_FALSE(card->find_items(b + lsc::serial_label, oglui::type_label).empty());
    EXPECT_EQ(dynamic_cast<oglui::label*>(card->find_items(b + lsc::input_label, oglui::type_label).front())->get_label(),
              i == 0 ? "anButton1" : "anButton2");
  }
}

TEST_F(light_sensor_page, the_editor_marks_unplugged_slots_and_assigns_the_later_of_two_names) {
  send(lsc::view_toggle, oglui::event_type::shortcut_key, "", true);
  EXPECT_FALSE(module.is_editor_view()) << "a toggle from the network changes nothing";
  send(lsc::view_toggle, oglui::event_type::shortcut_key);
  ASSERT_TRUE(module.is_editor_view());

  module.add_all_slots();
  // The sensors' slots are 1 and 2, and this empty one becomes slot 3. It is the one that gets a
  // sensor through the combo box below.
  module.add_empty_slot();
  module.set_current_slot(1);
  ASSERT_TRUE(module.rename_current_slot("Twin"));
  module.set_current_slot(3);
  // The second sensor takes the same name behind the module's back (as a saved name would).
  auto twin = std::make_shared<light_sensor>();
  twin->hardware_id = "K9.anButton1";
  twin->friendly_name = "Twin";
  // Adding a sensor does not go through the uniqueness check of rename_current_slot, so two
  // available sensors are now called "Twin".
  module.add_available_sensor(twin);
  // The event carries only the name, which fits both sensors. The one added later is chosen, so
  // slot 3 gets K9.anButton1 and not the renamed K1.anButton1.
  send(lsc::sensor_combo, oglui::event_type::selection_changed, "Twin");
  EXPECT_EQ(module.get_active_sensors().at(3).hardware_id, "K9.anButton1");

  sim::unplug("K1");
  module.request_device_list_update();
  module.handle_events();
  module.update();
  auto* rows = dynamic_cast<oglui::list*>(oglui::test::ui().get_item(b + lsc::slot_list, oglui::type_list));
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->get_row_count(), 3);
  EXPECT_EQ(rows->get_list_item(0)->get_label(), "1- Twin : 1");
  // Rows start at 0 and slots at 1, so row 0 is slot 1, whose module was just unplugged. Row 2 is
  // slot 3, which holds the sensor added by hand, and has to look different.
  EXPECT_EQ(rows->get_list_item(0)->get_style(), 18);
  EXPECT_EQ(rows->get_list_item(2)->get_style(), 125);
}

}  // namespace
}  // namespace oxel::io
