// The network switch module: ids, the list, the text link to a switch of the
// test's own on 127.0.0.1, what is shown of its answers, the page and the
// module's record with its sealed passwords.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/network_switch/network_switch_interface.h"
#include "oxel/log_level.h"
#include "tests/oxel/device/projector_peer.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/eventually.h"
#include "tests/support/free_ports.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"

namespace oxel::io {
namespace {

namespace oglui = oxel::oglui;
using nsi = network_switch_interface;
using peer_type = projector::test::projector_peer;

std::vector<int> ids_of(const nsi& module) {
  std::vector<int> ids;
  for (const network_switch& s : module.get_switches()) ids.push_back(s.id);
  return ids;
}

TEST(network_switch_interface, new_switches_take_the_smallest_free_id) {
  struct id_case {
    std::vector<int> present;
    int next;
  };
  for (const id_case& c : std::vector<id_case>{{{}, 0}, {{0, 1, 3}, 2}, {{1, 2}, 0}, {{2, 0, 1}, 3}}) {
    nsi module;
    for (const int id : c.present) {
      module.add_switch()->id = id;
    }
    EXPECT_EQ(module.next_switch_id(), c.next) << ::testing::PrintToString(c.present);
  }
  nsi module;
  const network_switch* first = module.add_switch();
  EXPECT_EQ(first->name, "Switch 0");
  EXPECT_EQ(first->ip_address, "192.168.0.1");
  EXPECT_EQ(first->port, 23);
  EXPECT_EQ(first->username, "qorbu");
}

TEST(network_switch_interface, duplicate_and_remove_keep_a_sensible_current_switch) {
  nsi module;
  module.add_switch();
  module.add_switch();
  module.select_switch(0);
  // Dialled on this machine, at a port nothing listens on: the link exists
  // while it fails to connect (the default address is off the machine).
  module.switch_at(0).ip_address = "127.0.0.1";
  module.switch_at(0).port = oxel::test::free_port();
  module.switch_at(0).connect();
  module.duplicate_current_switch();
  ASSERT_EQ(ids_of(module), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(module.get_current_switch()->name, "Copy of Switch 0");
  EXPECT_FALSE(module.get_current_switch()->has_connection());
  EXPECT_TRUE(module.switch_at(0).has_connection()) << "the original keeps its link";

  module.select_switch(2);
  module.remove_switch(0);  // before the current one: the same switch stays current
  EXPECT_EQ(module.get_current_switch()->id, 2);
  module.remove_switch(1);  // the current last one: the new last one is current
  EXPECT_EQ(module.get_current_switch()->id, 1);
  module.remove_switch(0);
  EXPECT_EQ(module.get_current_index(), -1);
  EXPECT_EQ(module.get_current_switch(), nullptr);
}

TEST(network_switch_interface, received_text_keeps_printable_bytes_and_line_feeds_within_its_limit) {
  const std::string reply = std::string("ab\r\ncd") + char(27) + "[0m" + char(255) + char(251) + char(1) + "e\n";
  EXPECT_EQ(nsi::printable_part(reply), "ab\ncd[0me\n");

  std::string text = "one\ntwo\nthree\n";
  nsi::append_limited(text, "four\n", 12);  // 19 bytes: "one" and "two" go whole
  EXPECT_EQ(text, "three\nfour\n");
  nsi::append_limited(text, "0123456789abcdef", 8);  // no line end left to cut at
  EXPECT_EQ(text, "89abcdef");
}

// The module's page shown in a fresh interface, and a switch aimed at the test's peer.
class network_switch_page : public oglui::test::oglui_fixture {
 protected:
  static constexpr int b = 10159000;
  void SetUp() override {
    oglui_fixture::SetUp();
    page = new oglui::widget("Network Switch", b, true, false, true);
    oglui::test::ui().add_container(page);
    module.build_ui(page);
  }
  template <class T>
  T* item(int offset, int type) {
    return dynamic_cast<T*>(oglui::test::ui().get_item(b + offset, type));
  }
  void send(int offset, int type, const std::string& text = std::string(), const std::string& string_id = "") {
    oglui::event e;
    e.id = b + offset;
    e.event_type = type;
    e.s_value = text;
    e.string_id = string_id;
    module.on_ui_event(e);
  }
  network_switch& aimed_switch() {
    send(nsi::add_button, oglui::event_type::shortcut_key);
    network_switch& s = *module.get_current_switch();
    s.ip_address = "127.0.0.1";
    s.port = peer.port();
    s.username = "admin";
    s.password = "s3cret";
    return s;
  }
  // Steps the module and the peer until the condition holds (bounded).
  template <class F>
  bool drive(F condition) {
    return oxel::test::eventually([&] {
      module.update();
      peer.pump();
      return condition();
    });
  }

  nsi module;
  oglui::widget* page = nullptr;
  peer_type peer;
};

TEST_F(network_switch_page, commands_and_login_reach_the_switch_as_lines_ending_in_cr_lf) {
  oxel::test::log_capture log;
  network_switch& s = aimed_switch();
  s.send_command("show vlan");  // not connected yet: only starts the link
  EXPECT_TRUE(s.has_connection());
  EXPECT_EQ(log.count(WARNING, "Unable to communicate with switch"), 1);

  ASSERT_TRUE(drive([&] { return peer.received().size() >= 15; }));
  EXPECT_EQ(peer.received(), "admin\r\ns3cret\r\n") << "the login, once, and not the dropped command";
  s.send_command("show vlan");
  ASSERT_TRUE(drive([&] { return peer.received().size() >= 15 + 11; }));
  EXPECT_EQ(peer.received().substr(15), "show vlan\r\n");

  peer.send(std::string("VLAN 1\r\n") + char(255) + char(253) + "ok\n");
  ASSERT_TRUE(drive([&] { return module.get_output(s.id) == "VLAN 1\nok\n"; }));
  EXPECT_EQ(item<oglui::label>(nsi::output_text, oglui::type_label)->get_label(), "VLAN 1\nok\n");
  EXPECT_EQ(item<oglui::label>(nsi::status_label, oglui::type_label)->get_label(), "Connected");
  EXPECT_EQ(peer.received().size(), 15u + 11u) << "no second login while the link stays up";
}

// The link comes up on its own thread between two frames: a command given in
// the next frame, before the page's update has seen the link up, still goes
// behind the login and is not taken for the user name.
TEST_F(network_switch_page, a_command_given_as_the_link_comes_up_waits_behind_the_login) {
  oxel::test::log_capture log;
  network_switch& s = aimed_switch();
  s.send_command("show vlan");  // frame 1: starts the link, dropped
  module.update();
  ASSERT_TRUE(oxel::test::eventually([&] {
    peer.pump();
    return s.is_connected() && peer.accepted() == 1;
  })) << "the link never came up";
  s.send_command("show vlan");  // frame 2: the link is up, the page has not looked yet
  module.update();
  ASSERT_TRUE(drive([&] { return peer.received().size() >= 15 + 11; })) << "received " << peer.received();
  EXPECT_EQ(peer.received(), "admin\r\ns3cret\r\nshow vlan\r\n");
  EXPECT_EQ(log.count(WARNING, "Unable to communicate with switch"), 1) << "only the first command was dropped";
}

// Hidden, the page takes nothing from the switches, yet each link a switch
// makes opens with its login, with the user name and password of the time.
TEST_F(network_switch_page, a_hidden_page_reads_nothing_yet_every_link_opens_with_the_login) {
  network_switch& s = aimed_switch();
  page->set_visible(false);
  s.connect();
  ASSERT_TRUE(drive([&] { return peer.received().size() >= 15; })) << "no login with the page hidden";
  EXPECT_EQ(peer.received(), "admin\r\ns3cret\r\n");
  peer.send("banner\n");
  for (int i = 0; i < 50; ++i) {
    module.update();
    peer.pump();
  }
  EXPECT_EQ(module.get_output(s.id), "");

  // A new password counts from the next link on; the link up now is not logged in again.
  send(nsi::password_field, oglui::event_type::rename, "n3w", std::to_string(s.id));
  ASSERT_EQ(s.password, "n3w");
  peer.close_all();  // the switch drops the link; the client makes it again
  ASSERT_TRUE(drive([&] { return peer.accepted() == 2 && peer.received().size() >= 15 + 12; }))
      << "received " << peer.received();
  EXPECT_EQ(peer.received(), "admin\r\ns3cret\r\nadmin\r\nn3w\r\n");

  page->set_visible(true);
  ASSERT_TRUE(drive([&] { return module.get_output(s.id) == "banner\n"; }));
  for (int i = 0; i < 50; ++i) {
    module.update();
    peer.pump();
  }
  EXPECT_EQ(peer.received().size(), 15u + 12u) << "showing the page sends no second login";
}

TEST_F(network_switch_page, add_shortcut_ports_and_stale_ids) {
  oxel::test::log_capture log;
  send(nsi::add_button, oglui::event_type::shortcut_key);
  send(nsi::add_button, oglui::event_type::shortcut_key);
  auto* rows = item<oglui::list>(nsi::switch_list, oglui::type_list);
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->get_row_count(), 2);
  EXPECT_EQ(rows->get_selected_index(), 1);
  EXPECT_EQ(module.get_current_index(), 1);
  EXPECT_EQ(item<oglui::widget>(nsi::output_group, oglui::type_any)->get_label(), "Switch 1 - Output");

  struct port_case {
    const char* text;
    int port;
    int warnings;
  };
  int warnings = 0;
  for (const port_case& c : {port_case{"0", 23, 1}, {"65536", 23, 1}, {"abc", 23, 1}, {"65535", 65535, 0}}) {
    send(nsi::port_field, oglui::event_type::rename, c.text, "1");
    warnings += c.warnings;
    EXPECT_EQ(module.find_switch(1)->port, c.port) << c.text;
    EXPECT_EQ(log.count(WARNING, "Invalid Port"), warnings) << c.text;
  }
  EXPECT_EQ(item<oglui::label>(nsi::port_field, oglui::type_label)->get_label(), "65535");

  send(nsi::password_field, oglui::event_type::rename, "pass", "1");
  EXPECT_EQ(module.find_switch(1)->password, "pass");
  EXPECT_EQ(item<oglui::label>(nsi::password_field, oglui::type_label)->get_label(), "****");

  module.remove_switch(1);
  send(nsi::address_field, oglui::event_type::rename, "10.0.0.9", "1");
  EXPECT_EQ(log.count(WARNING, "Invalid switch ID"), 1);
  EXPECT_EQ(module.find_switch(0)->ip_address, "192.168.0.1");
}

TEST(network_switch_interface, the_record_round_trips_with_the_password_sealed) {
  oxel::test::temp_folder config;
  const oxel::test::scoped_environment where("XDG_CONFIG_HOME", config.path());
  nsi module;
  module.add_switch()->password = "Tr0ub4dor";
  module.add_switch()->ip_address = "10.1.2.3";
  module.select_switch(0);
  std::stringstream saved;
  module.write_xml(saved);
  EXPECT_EQ(saved.str().find("Tr0ub4dor"), std::string::npos);

  nsi loaded;
  loaded.read_xml(saved);
  ASSERT_EQ(loaded.get_switches().size(), 2u);
  EXPECT_EQ(loaded.get_switches()[0].password, "Tr0ub4dor");
  EXPECT_EQ(loaded.get_switches()[1].ip_address, "10.1.2.3");
  EXPECT_EQ(loaded.get_current_index(), 0);

  // Another user's key opens nothing: the password loads empty, with one warning.
  oxel::test::temp_folder other;
  const oxel::test::scoped_environment elsewhere("XDG_CONFIG_HOME", other.path());
  oxel::test::log_capture log;
  saved.clear();
  saved.seekg(0);
  nsi stranger;
  stranger.read_xml(saved);
  EXPECT_EQ(stranger.get_switches()[0].password, "");
  EXPECT_EQ(log.count(WARNING, "Switch 0"), 1);
}

TEST(network_switch_interface, older_and_short_records_still_load) {
  const std::string plain =
      "<network_switch_interface>\n<current_switch>\n0\n</current_switch>\n<switch_size>\n3\n</switch_size>\n"
      "<s_iter>\n<network_switch>\n<id>\n4\n</id>\n<name>\nCore\n</name>\n<password>\nhunter2\n</password>\n"
      "<port>\n0\n</port>\n</network_switch>\n</s_iter>\n"
      "<s_iter>\n<network_switch>\n<id>\n5\n</id>\n</network_switch>\n</s_iter>\n</network_switch_interface>\n";
  std::istringstream in(plain);
  nsi module;
  {
    oxel::test::log_capture log;
    module.read_xml(in);
    EXPECT_EQ(log.count(ERROR, "iter == size"), 1);
  }
  ASSERT_EQ(ids_of(module), (std::vector<int>{4, 5}));
  EXPECT_EQ(module.get_switches()[0].password, "hunter2");
  EXPECT_EQ(module.get_switches()[0].port, 0) << "stored values are taken as they stand";
  EXPECT_EQ(module.get_switches()[1].username, "qorbu");
  EXPECT_EQ(module.get_switches()[1].name, "");

  std::istringstream other("<projector_device_manager>\n");
  module.read_xml(other);
  EXPECT_EQ(module.get_switches().size(), 2u) << "no section: the module is left as it was";
  EXPECT_EQ(other.tellg(), 0);
}

TEST(network_switch_interface, a_record_left_open_keeps_what_follows) {
  for (const std::string& tail : {std::string("</s_iter>\n</network_switch_interface>\n"),
                                  std::string("</network_switch_interface>\n")}) {
    std::istringstream in(
        "<network_switch_interface>\n<switch_size>\n2\n</switch_size>\n<s_iter>\n<network_switch>\n<id>\n4\n"
        "</id>\n" +
        tail +
        "<s_iter>\n<network_switch>\n<id>\n9\n</id>\n</network_switch>\n</s_iter>\n<next_section>\n");
    nsi module;
    oxel::test::log_capture log;
    module.read_xml(in);
    EXPECT_EQ(ids_of(module), (std::vector<int>{4})) << tail;
    EXPECT_EQ(
        log.count(WARNING, "network switch <network_switch> 4 \"\": the saved record has \"" +
                               tail.substr(0, tail.find('\n')) + "\" where </network_switch> belongs; reading goes on"),
        1)
        << tail << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(WARNING), 1) << tail << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR, "iter == size"), 1) << tail;
    std::string next;
    EXPECT_TRUE(in >> next);
    EXPECT_EQ(next, "<s_iter>") << "the stream stops after the module's closing tag: " << tail;
  }
}

}  // namespace
}  // namespace oxel::io
