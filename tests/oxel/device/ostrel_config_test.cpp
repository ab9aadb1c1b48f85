// The beacon records: discovery over a pseudo-terminal, the identity and
// register answers, the setters' conversions and checks, selection, the
// total cycle, "Load", the saved beacon settings; and the beacons' panel
// driven by toolkit events.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/kalvex/ostrel_io_module.h"
#include "oxel/io/kalvex/ostrel_manager.h"
#include "oxel/log_level.h"
#include "oxel/vision/lt_analyzer.h"
#include "tests/oxel/device/ostrel_test_support.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::io::kalvex {
namespace {

using namespace ostrel_test;
using config = ostrel_config_interface;

const std::string key = "p_1234567890123456";

// A beacon known on port "p" with the given register answer.
void add_beacon(config& c, const std::array<int, 12>& registers, int register_count = 11) {
  c.on_identify_ostrel_reply("p", identity_message("AB").substr(3));
  c.on_refresh_ostrel_reply("p", register_message(registers, register_count).substr(3));
}

const std::array<int, 12> plain_registers = {0, 10928, 254, 255, 4, 19, 0, 101, 419, 0, 0, 0};

// The messages of the queued requests after the serial: control, block, then the four bytes.
std::vector<bytes> queued_writes(config& c) {
  std::vector<bytes> result;
  for (const auto& [port, wire] : c.queued_frames()) {
    const bytes m = request_message(wire);
    bytes shown = m.substr(1, 2);
    if (m.size() >= 11) shown += m.substr(11);
    result.push_back(shown);
  }
  return result;
}

TEST(ostrel_records, discovery_over_a_pty_fills_a_valid_record) {
  beacon_peer peer;
  peer.start();
  fake_sysfs sysfs("ostrel_discovery");
  sysfs.add("ttyUSB0", "10c4", "ea60", peer.path());
  sysfs.add("ttyS4", "0403", "6001", "/dev/null");
  config c(false);
  c.set_sleep([](int) {});
  c.set_port_roots(sysfs.root(), sysfs.device_dir());
  test::log_capture log;
  c.refresh_ostrel_list();
  EXPECT_EQ(log.count(INFO, "COM ports found : " + sysfs.device_dir() + "ttyUSB0"), 1);
  ASSERT_EQ(c.queued_requests(), 1u);
  c.process_next_request();
  c.update();
  ASSERT_EQ(c.records.size(), 1u);
  const std::string port = sysfs.device_dir() + "ttyUSB0";
  const ostrel_record& r = c.records.at(port + "_1234567890123456");
  EXPECT_EQ(r.name, "Beacon");
  EXPECT_FALSE(r.registers_valid);
  ASSERT_EQ(c.queued_requests(), 1u) << "the identity asks for the registers";
  c.process_next_request();
  c.update();
  EXPECT_TRUE(r.registers_valid);
  EXPECT_EQ(r.frequency_period, 10928);
  EXPECT_EQ(r.flags, 19);
  ASSERT_EQ(r.ids.size(), 2u);
  EXPECT_EQ(r.ids[0].code(), 101);
  // A new refresh drops the records; no bridge logs that.
  std::filesystem::remove_all(sysfs.root() + "/class/tty");
  c.refresh_ostrel_list();
  EXPECT_TRUE(c.records.empty());
  EXPECT_EQ(log.count(WARNING, "No CP210X ports available"), 1);
}

TEST(ostrel_records, identity_and_register_answers) {
  struct reply_case {
    const char* name;
    int block_size;
    bool valid;
    std::size_t ids;
  };
  const reply_case cases[] = {
      {"16 bytes", 16, true, 1}, {"22 bytes", 22, true, 2}, {"15 bytes", 15, false, 0}, {"24 bytes", 24, true, 2}};
  for (const reply_case& rc : cases) {
    SCOPED_TRACE(rc.name);
    config c(false);
    c.on_identify_ostrel_reply("p", serial + of({'Z'}));
    ASSERT_EQ(c.records.at(key).name, "Z") << "a 9-byte identity gives a one-byte name";
    bytes block(static_cast<std::size_t>(rc.block_size), 0xEE);  // the high bytes of 8-bit registers stay 0xEE
    const int at[] = {0, 1, 3, 5, 7, 9, 11, 12, 13, 14, 15, 17, 18, 19, 21};
    const int value[] = {0x2A, 0xB0, 200, 150, 4, 19, 0x01, 0x02, 0x03, 0x01, 0xA3, 0x04, 0x05, 0x06, 99};
    for (int i = 0; i < 15; ++i)
      if (at[i] < rc.block_size) block[static_cast<std::size_t>(at[i])] = static_cast<std::uint8_t>(value[i]);
    test::log_capture log;
    c.on_refresh_ostrel_reply("p", serial + block);
    const ostrel_record& r = c.records.at(key);
    EXPECT_EQ(r.registers_valid, rc.valid);
    EXPECT_EQ(log.count(WARNING, "Received message too short"), rc.valid ? 0 : 1);
    ASSERT_EQ(r.ids.size(), rc.ids);
    if (!rc.valid) continue;
    EXPECT_EQ(r.frequency_period, 10928);
    EXPECT_EQ(r.duty_cycle, 200);
    EXPECT_EQ(r.id_code_size, 4);
    EXPECT_EQ(r.flags, 19);
    EXPECT_EQ(r.battery_cutoff, 419);
    EXPECT_EQ(r.ids[0], (ostrel_id_entry{150, 0x01, 0x0203}));
    if (rc.ids == 2) { EXPECT_EQ(r.ids[1], (ostrel_id_entry{99, 0x04, 0x0506})); }
  }
  // An answer for a beacon not known, or shorter than a serial, changes nothing.
  config c(false);
  c.on_refresh_ostrel_reply("q", serial + bytes(22, 0));
  c.on_identify_ostrel_reply("p", of({1, 2, 3}));
  EXPECT_TRUE(c.records.empty());
  EXPECT_EQ(c.queued_requests(), 0u);
}

TEST(ostrel_records, setters_convert_check_and_write) {
  config c(false);
  c.set_sleep([](int) {});
  add_beacon(c, plain_registers);
  const ostrel_record r = c.records.at(key);
  struct setter_case {
    const char* name;
    std::function<void()> call;
    std::vector<bytes> sent;  // control, block, four bytes
    const char* refusal;
  };
  const bytes w = of({0x05, 0x00});
  const setter_case cases[] = {
      {"duty 100", [&] { c.set_duty_cycle(r, 100); }, {w + of({2, 0, 254, 0})}, nullptr},
      {"duty 20", [&] { c.set_duty_cycle(r, 20); }, {w + of({2, 0, 50, 0})}, nullptr},
      {"duty 100.5", [&] { c.set_duty_cycle(r, 100.5); }, {}, "Invalid Duty Cycle value"},
      {"duty -1", [&] { c.set_duty_cycle(r, -1); }, {}, "Invalid Duty Cycle value"},
      {"pwm 20", [&] { c.set_pwm_cycle(r, 11, 20); }, {w + of({11, 0, 51, 0})}, nullptr},
      {"pwm 101", [&] { c.set_pwm_cycle(r, 3, 101); }, {}, "Invalid Pulse-Width Modulation Cycle value"},
      {"cut-off 2.5", [&] { c.set_battery_cutoff(r, 2.5); }, {w + of({8, 0x01, 0xA3, 0})}, nullptr},
      {"cut-off 0.09", [&] { c.set_battery_cutoff(r, 0.09); }, {}, "Invalid Battery Cutoff value"},
      {"cut-off 5.01", [&] { c.set_battery_cutoff(r, 5.01); }, {}, "Invalid Battery Cutoff value"},
      {"183 Hz", [&] { c.set_frequency(r, 183); }, {w + of({1, 0x2A, 0xB0, 0})}, nullptr},
      {"no frequency", [&] { c.set_frequency(r, -1); }, {w + of({1, 0, 0, 0})}, nullptr},
      {"code size", [&] { c.set_id_code_size(r, 6); }, {w + of({4, 0, 6, 0})}, nullptr},
      {"flags", [&] { c.set_flags(r, 27); }, {w + of({5, 0, 27, 0})}, nullptr},
      {"name CD", [&] { c.set_name(r, "CD"); },
       {of({0x05, 0x01, 'C', 'D', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0})},
       nullptr},
      {"current name", [&] { c.set_name(r, "AB"); }, {}, "Invalid Name value : must be between 1 and 16 characters"},
      {"empty name", [&] { c.set_name(r, ""); }, {}, "Invalid Name value : must be between 1 and 16 characters"},
      {"17 characters", [&] { c.set_name(r, std::string(17, 'x')); }, {}, "Invalid Name value"},
      {"id beyond the ids", [&] { c.set_id_code(r, 6, 7, "8000"); }, {}, "Invalid ID Code value"},
  };
  for (const setter_case& sc : cases) {
    SCOPED_TRACE(sc.name);
    // Only the requests of this call.
    while (c.queued_requests() > 0) c.process_next_request();
    test::log_capture log;
    sc.call();
    EXPECT_EQ(queued_writes(c), sc.sent);
    if (sc.refusal != nullptr) { EXPECT_EQ(log.count(WARNING, sc.refusal), 1); }
    EXPECT_EQ(c.records.at(key).frequency_period, 10928) << "a setter changes nothing locally";
  }
}

TEST(ostrel_records, id_codes_follow_the_beacons_code_length) {
  config c(false);
  c.set_sleep([](int) {});
  add_beacon(c, plain_registers);
  while (c.queued_requests() > 0) c.process_next_request();
  vision::lt_id_manager ids;
  ids.set_code_length(14);
  const int code = ids.id_to_code(17);
  ASSERT_GT(code, 0);
  test::log_capture log;
  c.set_id_code(c.records.at(key), 9, 10, "17");
  const bytes w = of({0x05, 0x00});
  EXPECT_EQ(queued_writes(c), (std::vector<bytes>{w + of({9, 0, code >> 16, 0}),
                                                  w + of({10, (code >> 8) & 0xFF, code & 0xFF, 0})}));
  EXPECT_EQ(log.count(INFO, "New ID for Ostrel.\nSerial :1234567890123456\nPort : p\nDisplay ID : 17"
                            "\nLight Tracker ID : " + std::to_string(code)),
            1);
  EXPECT_EQ(c.get_display_id({0, static_cast<std::uint8_t>(code >> 16), static_cast<std::uint16_t>(code)}, 4), 17);
  EXPECT_EQ(c.get_display_id({}, 4), -1) << "code 0";
  // Text that does not parse is id 0, which the id manager reports too.
  {
    oxel::test::expect_assertions reported;
    c.set_id_code(c.records.at(key), 6, 7, "abc");
  }
  EXPECT_EQ(log.count(WARNING, "Invalid ID Code value"), 1);
  EXPECT_EQ(c.queued_requests(), 2u);
}

TEST(ostrel_records, a_newly_selected_beacon_blinks_its_charging_light) {
  config c(false);
  c.set_sleep([](int) {});
  add_beacon(c, plain_registers);
  while (c.queued_requests() > 0) c.process_next_request();
  c.select_ostrel(key);
  std::vector<bytes> blink;
  for (const int f : {19, 19, 27, 19, 27, 19, 27, 19, 19}) blink.push_back(of({0x05, 0x00, 5, 0, f, 0}));
  EXPECT_EQ(queued_writes(c), blink);
  EXPECT_TRUE(c.records.at(key).selected);
  while (c.queued_requests() > 0) c.process_next_request();
  c.select_ostrel(key);
  EXPECT_EQ(c.queued_requests(), 0u) << "the same beacon again";
  c.select_ostrel("other");
  EXPECT_FALSE(c.records.at(key).selected);
  EXPECT_EQ(c.queued_requests(), 0u);
}

TEST(ostrel_records, total_cycle_counts_each_ids_own_bits) {
  config c(false);
  ostrel_record r;
  r.id_code_size = 4;
  r.duty_cycle = 255;
  EXPECT_FLOAT_EQ(c.compute_total_cycle(r), -1.0f) << "no ids";
  r.ids.push_back({255, 0, 0b1111111});  // 7 ones of 14 bits
  EXPECT_FLOAT_EQ(c.compute_total_cycle(r), 0.5f);
  // A second id with 7 ones too: still half lit, not the two ids' ones together.
  r.ids.push_back({255, 0, 0b11111110000000});
  EXPECT_FLOAT_EQ(c.compute_total_cycle(r), 0.5f);
  r.ids[1].pwm_cycle = 51;
  r.ids[0].code_low = 0b111;
  EXPECT_NEAR(c.compute_total_cycle(r), 3.0 / 14.0, 1e-6) << "the larger of the two";
  test::log_capture log;
  r.id_code_size = 13;
  EXPECT_FLOAT_EQ(c.compute_total_cycle(r), -1.0f);
  EXPECT_EQ(log.count(WARNING, "Could not compute total cycle : invalid id code size."), 1);
}

TEST(ostrel_records, load_writes_the_template_and_skips_what_it_cannot_divide) {
  config c(false);
  c.set_sleep([](int) {});
  add_beacon(c, plain_registers);
  while (c.queued_requests() > 0) c.process_next_request();
  const bytes w = of({0x05, 0x00});
  c.load_template(c.records.at(key));  // the factory template
  EXPECT_EQ(queued_writes(c), (std::vector<bytes>{w + of({1, 0x2A, 0xB0, 0}), w + of({5, 0, 19, 0}),
                                                  w + of({2, 0, 253, 0}), w + of({3, 0, 102, 0}),
                                                  w + of({11, 0, 102, 0}), w + of({4, 0, 4, 0}),
                                                  w + of({8, 0x01, 0xA3, 0})}));
  while (c.queued_requests() > 0) c.process_next_request();
  c.template_record.frequency_period = 0;
  c.template_record.battery_cutoff = 0;
  c.template_record.ids = {{255, 0, 1}, {51, 0, 2}};
  c.load_template(c.records.at(key));
  EXPECT_EQ(queued_writes(c), (std::vector<bytes>{w + of({5, 0, 19, 0}), w + of({2, 0, 253, 0}),
                                                  w + of({3, 0, 254, 0}), w + of({11, 0, 51, 0}),
                                                  w + of({4, 0, 4, 0})}));
}

TEST(ostrel_records, beacon_settings_are_saved_and_read_back) {
  auto* settings = singleton<ostrel_manager>::get_instance();
  settings->set_lt_code_length(12);
  settings->set_lt_decoding_window(40);
  ostrel_io_module module(false);
  std::ostringstream out;
  module.write_xml(out);
  EXPECT_EQ(out.str(),
            "<ostrel_mgr>\n<lt_code_length>\n12\n</lt_code_length>\n<lt_decoding_window>\n40\n"
            "</lt_decoding_window>\n</ostrel_mgr>\n");
  settings->set_lt_code_length(14);
  settings->set_lt_decoding_window(32);
  std::istringstream in(out.str() + " <next>");
  module.read_xml(in);
  EXPECT_EQ(settings->get_lt_code_length(), 12);
  EXPECT_EQ(settings->get_lt_decoding_window(), 40);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "<next>");
  // Without the record the stream stays where it was.
  std::istringstream other("<other> 1");
  module.read_xml(other);
  other >> rest;
  EXPECT_EQ(rest, "<other>");
  EXPECT_EQ(settings->get_lt_code_length(), 12);
  // The light tracker reads them through the manager while it exists.
  EXPECT_EQ(vision::get_lt_beacon_settings(), (std::pair<int, int>{12, 40}));
  singleton<ostrel_manager>::destroy_instance();
  EXPECT_EQ(vision::get_lt_beacon_settings(), (std::pair<int, int>{14, 32}));
}

// A value that does not read, or a wrong closing tag, is logged and keeps
// the old value; the record is read on, with no assertion.
TEST(ostrel_records, unreadable_beacon_settings_keep_their_values) {
  ostrel_manager settings;
  settings.set_lt_code_length(12);
  settings.set_lt_decoding_window(40);
  const std::uint64_t assertions = reported_assertion_count();
  test::log_capture log;
  std::istringstream in("<ostrel_mgr>\n<lt_code_length>\nabc\n</lt_code_length>\n<lt_decoding_window>\n33\n"
                        "</lt_window>\n</ostrel_mgr>\n<next>");
  settings.read_xml(in);
  EXPECT_EQ(settings.get_lt_code_length(), 12) << "not a number: kept";
  EXPECT_EQ(settings.get_lt_decoding_window(), 33);
  EXPECT_EQ(reported_assertion_count(), assertions);
  EXPECT_GE(log.count(WARNING) + log.count(ERROR), 2);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "<next>");
}

// The module's page in a window of a fresh toolkit.
class ostrel_panel : public oglui::test::oglui_fixture {
 protected:
  static constexpr int m = 10162000;
  static constexpr int b = m + 100;
  void SetUp() override {
    oglui_fixture::SetUp();
    c().set_sleep([](int) {});
    page = new oglui::widget("I/O Manager", m, true, true, false);
    oglui::test::ui().add_container(page);
    module.build_ui(page);
  }
  void TearDown() override {
    singleton<ostrel_manager>::destroy_instance();
    oglui_fixture::TearDown();
  }
  template <class T>
  T* item(int id, int type) {
    return dynamic_cast<T*>(oglui::test::ui().get_item(id, type));
  }
  std::string text(int offset) { return item<oglui::item>(b + offset, oglui::type_label)->get_label(); }
  bool enabled(int offset, int type = oglui::type_label) { return item<oglui::item>(b + offset, type)->is_enabled(); }
  void send(int id, auto set) {
    oglui::event e;
    e.id = id;
    set(e);
    module.on_ui_event(e);
  }
  config& c() { return module.get_config(); }
  void select_first_row() {
    item<oglui::list>(b + 2, oglui::type_list)->select_item(0);
    send(b + 2, [](oglui::event& e) {
      e.event_type = 13;
      e.caller_string_id = key;
    });
    while (c().queued_requests() > 0) c().process_next_request();
  }

  ostrel_io_module module{false};
  oglui::widget* page = nullptr;
};

TEST_F(ostrel_panel, a_selected_beacon_fills_the_properties) {
  EXPECT_FALSE(enabled(3, oglui::type_widget)) << "no beacon yet";
  add_beacon(c(), plain_registers, 8);  // one id
  auto* rows = item<oglui::list>(b + 2, oglui::type_list);
  ASSERT_EQ(rows->get_row_count(), 1);
  EXPECT_EQ(rows->get_list_item(0)->get_string_id(), key);
  vision::lt_id_manager ids;
  ids.set_code_length(14);
  EXPECT_EQ(rows->get_list_item(0)->get_label(), std::to_string(ids.code_to_id(101)));
  select_first_row();
  EXPECT_TRUE(enabled(3, oglui::type_widget));
  EXPECT_EQ(text(4), "AB");
  EXPECT_EQ(text(5), "1234567890123456");
  EXPECT_EQ(text(6), "p");
  EXPECT_EQ(item<oglui::combo>(b + 14, oglui::type_combo)->get_selected_id(), 183);
  EXPECT_EQ(item<oglui::combo>(b + 7, oglui::type_combo)->get_selected_id(), 4);
  EXPECT_EQ(text(15), "99.6078");
  EXPECT_EQ(text(16), "100");
  EXPECT_EQ(text(18), "2.50119");
  EXPECT_TRUE(item<oglui::toggle>(b + 9, oglui::type_toggle)->get_value());
  EXPECT_FALSE(item<oglui::toggle>(b + 11, oglui::type_toggle)->get_value());
  EXPECT_TRUE(item<oglui::toggle>(b + 13, oglui::type_toggle)->get_value());
  for (const int offset : {21, 22}) {
    EXPECT_EQ(text(offset), "N/A");
    EXPECT_FALSE(enabled(offset));
  }
  EXPECT_TRUE(enabled(8));
  EXPECT_TRUE(enabled(4));
}

TEST_F(ostrel_panel, edits_reach_the_beacon_and_come_back_with_its_answer) {
  add_beacon(c(), plain_registers);
  select_first_row();
  send(b + 14, [](oglui::event& e) { e.i_value = 363; });  // "Prime 17W (360 FPS)"
  send(b + 11, [](oglui::event& e) { e.b_value = true; });  // "Disable Charging Light"
  send(b + 15, [](oglui::event& e) { e.s_value = "abc"; });  // duty 0
  const bytes w = of({0x05, 0x00});
  EXPECT_EQ(queued_writes(c()),
            (std::vector<bytes>{w + of({1, 0x15, 0x85, 0}), w + of({5, 0, 27, 0}), w + of({2, 0, 0, 0})}));
  while (c().queued_requests() > 0) c().process_next_request();
  // A network event changes nothing.
  send(b + 14, [](oglui::event& e) {
    e.i_value = 61;
    e.network_event = true;
  });
  EXPECT_EQ(c().queued_requests(), 0u);
  std::array<int, 12> answered = plain_registers;
  answered[1] = 5509;
  answered[8] = 0;
  answered[2] = 255;
  answered[3] = 255;
  answered[7] = 0b1111111;
  answered[10] = 0b1111111000000;
  answered[11] = 255;
  c().on_refresh_ostrel_reply("p", register_message(answered, 11).substr(3));
  EXPECT_EQ(item<oglui::combo>(b + 14, oglui::type_combo)->get_selected_name(), "Prime 17W (360 FPS)");
  EXPECT_EQ(text(18), "N/A") << "a cut-off of 0";
  EXPECT_EQ(text(17), "50%");
  EXPECT_TRUE(enabled(21));
  // Save takes the beacon as the template.
  send(b + 30, [](oglui::event&) {});
  EXPECT_EQ(c().template_record.frequency_period, 5509);
}

TEST_F(ostrel_panel, two_selected_rows_disable_the_id_and_the_name) {
  add_beacon(c(), plain_registers);
  c().on_identify_ostrel_reply("q", identity_message("Q").substr(3));
  c().on_refresh_ostrel_reply("q", register_message(plain_registers, 11).substr(3));
  auto* rows = item<oglui::list>(b + 2, oglui::type_list);
  ASSERT_EQ(rows->get_row_count(), 2);
  select_first_row();
  rows->add_to_selection(1);
  send(b + 2, [](oglui::event& e) { e.event_type = 12; });
  EXPECT_FALSE(enabled(8));
  EXPECT_FALSE(enabled(4));
  // Edits go to the one record marked selected.
  send(b + 13, [](oglui::event& e) { e.b_value = false; });
  const auto frames = c().queued_frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].first, "p");
}

TEST_F(ostrel_panel, global_options_and_line_settings) {
  send(m + 3, [](oglui::event& e) { e.i_value = 12; });
  send(m + 4, [](oglui::event& e) { e.d_value = 47.9; });
  auto* settings = singleton<ostrel_manager>::get_instance();
  EXPECT_EQ(settings->get_lt_code_length(), 12);
  EXPECT_EQ(settings->get_lt_decoding_window(), 47);
  auto* lengths = item<oglui::combo>(m + 3, oglui::type_combo);
  EXPECT_EQ(lengths->get_item(lengths->get_item_count() - 1)->id, 15) << "16 bits is no choice here";
  EXPECT_EQ(item<oglui::combo>(b + 7, oglui::type_combo)->get_item_count(), 7) << "but per beacon it is";
  send(b + 24, [](oglui::event& e) { e.i_value = 128000; });
  send(b + 28, [](oglui::event& e) { e.d_value = 20000; });
  EXPECT_EQ(c().get_serial_settings().baud_rate, 128000);
  EXPECT_EQ(c().get_serial_settings().rx_timeout_ms, 10000);
  EXPECT_EQ(item<oglui::combo>(b + 24, oglui::type_combo)->get_selected_name(), "128000");
  EXPECT_DOUBLE_EQ(item<oglui::slider>(b + 28, oglui::type_slider)->get_value(), 10000.0);
}

}  // namespace
}  // namespace oxel::io::kalvex
