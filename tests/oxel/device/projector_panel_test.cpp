// The projector page of the I/O Manager: the status table, the properties
// panel, its commands and the "Add Projector" dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/projector/panasonic_projector_device.h"
#include "oxel/io/projector/pjlink_projector_device.h"
#include "oxel/io/projector/projector_device_manager.h"
#include "oxel/log_level.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "tests/oxel/device/projector_peer.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/eventually.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"
#include "platform/os/desktop.h"
#include "platform/window/virtual_keys.h"

namespace oxel::io::projector {
namespace {

namespace oglui = oxel::oglui;
using pm = projector_device_manager;

// Sets up one manager with its page in the toolkit's test ui, and swaps the manager's three ways
// of talking to the user for lambdas: messages and questions are recorded, and a dialog is put
// into the same ui. Tests then work from outside, sending events by id offset and reading back the
// widgets the manager has changed.
class projector_page : public oglui::test::oglui_fixture {
 protected:
  // Base id of the page. build_ui() gets it through the page widget, while item(), cell() and
  // send() add their offsets to it, so a control is found just as long as all of them use the same
  // base.
  static constexpr int b = 10166000;
  void SetUp() override {
    oglui_fixture::SetUp();
    manager = std::make_unique<pm>();
    manager->show_message = [this](const std::string& text) { boxes.push_back(text); };
    manager->ask = [this](int id, const std::string& string_id, const std::string& question) {
      questions.push_back({id, string_id, question});
    };
    // At most one dialog stays in the ui. The earlier one is taken out before the next is made,
    // because both would carry the same control ids and a lookup by offset could then meet the old
    // controls.
    manager->open_dialog = [this](oglui::item* content) {
      if (dialog != nullptr) oglui::test::ui().remove_container(dialog, true);
      dialog = new oglui::widget("Add Projector", oglui::invalid_id, true, false, true);
      dialog->add_item(content);
      oglui::test::ui().add_container(dialog);
    };
    // The page is built after update() has worked off the refresh request, so no test starts in
    // the middle of it. If the wait fails, the assertion ends SetUp() and gtest skips the test
    // body, but TearDown() still runs.
    ASSERT_TRUE(oxel::test::eventually([this] {
      manager->update();
      return !manager->is_refresh_requested();
    }));
    page = new oglui::widget("Projector Devices", b, true, false, true);
    oglui::test::ui().add_container(page);
    manager->build_ui(page);
  }
  void TearDown() override {
    // The manager goes first, while the ui that holds the page it was given in build_ui() is still
    // there.
    manager.reset();
    oglui_fixture::TearDown();
  }
  template <class T>
  T* item(int offset, int type) {
    // Gives null both when no item has the id and when the item is of another class than T. Tests
    // that use the result without a check rely on the control being there.
    return dynamic_cast<T*>(oglui::test::ui().get_item(b + offset, type));
  }
  oglui::list* rows() { return item<oglui::list>(pm::projector_list, oglui::type_list); }
  // The label in a value column (0 address ... 5 lamp 2) at a row.
  oglui::label* cell(int column, int row) {
    // Each value column is a container of its own, with one label per row. cell(4, 1), for
    // instance, is the second child of the item with id b + 64, the first lamp of the second
    // projector.
    auto* c = dynamic_cast<oglui::container*>(oglui::test::ui().get_item(b + 60 + column, oglui::type_any));
    return c == nullptr ? nullptr : dynamic_cast<oglui::label*>(c->get_item_at_index(row));
  }
  pjlink_projector_device& add_pjlink(const std::string& address) {
    // Type 504 makes the manager create a pjlink_projector_device, and with a type of another
    // class the cast would give null. The manager owns the device, so the returned reference ends
    // with its removal. Ids count up from 0 in the order of adding, which the tests use when they
    // name devices by id.
    auto* device = dynamic_cast<pjlink_projector_device*>(manager->add_projector({504, "", "PJLink", ""}));
    device->set_tcp_address(address);
    return *device;
  }
  // Calls the manager's handler directly, without the ui's event delivery. The event is local, so
  // whatever the handler writes into it is lost on return; a test that needs those fields has to
  // build its own event and call on_ui_event() itself.
  void send(int offset, auto set) {
    oglui::event e;
    e.id = b + offset;
    set(e);
    manager->on_ui_event(e);
  }

  struct question {
    int id;
    std::string string_id;
    std::string text;
  };
  std::unique_ptr<pm> manager;
  oglui::widget* page = nullptr;
  oglui::widget* dialog = nullptr;
  std::vector<std::string> boxes;
  std::vector<question> questions;
};

TEST_F(projector_page, the_table_shows_each_status_in_its_colour) {
  // Replies are fed straight into the parser, each ended by a carriage return, so no socket is
  // needed. That is why row 0 can read "On" and "Open" while its connection cell says "Failed".
  // The four projectors cover the power digits: 0 is Off, 1 On, 2 Cool and 3 Warm; shutter value
  // 30 reads Open and 31 Closed.
  add_pjlink("10.0.0.5").parse_chunk("%1POWR=1\r%1AVMT=30\r%1LAMP=1500 1\r");
  add_pjlink("10.0.0.6").parse_chunk("%1POWR=2\r%1AVMT=31\r");
  add_pjlink("10.0.0.7").parse_chunk("%1POWR=3\r");
  add_pjlink("10.0.0.8").parse_chunk("%1POWR=0\r");
  manager->update_ui();
  ASSERT_EQ(rows()->get_row_count(), 4);
  EXPECT_EQ(rows()->get_list_item(0)->get_label(), "PJLink");
  EXPECT_EQ(rows()->get_list_item(2)->get_custom_id(), 2);
  // Colours are compared as whole values, alpha included, so a change of shade in the table has to
  // be made here too.
  const oglui::color4 green{0, 0.6, 0, 1}, red{0.6, 0, 0, 1}, blue{0, 0, 0.6, 1}, orange{0.6, 0.3, 0, 1};
  struct expected {
    int column, row;
    std::string text;
    oglui::color4 color;
  };
  const expected cells[] = {
      {1, 0, "Failed", red}, {2, 0, "On", green}, {3, 0, "Open", green},    {2, 1, "Cool", blue},
      {3, 1, "Closed", red}, {2, 2, "Warm", orange}, {2, 3, "Off", red},
  };
  for (const expected& e : cells) {
    oglui::label* l = cell(e.column, e.row);
    ASSERT_NE(l, nullptr) << e.column << "," << e.row;
    EXPECT_EQ(l->get_label(), e.text) << e.column << "," << e.row;
    EXPECT_EQ(l->get_text_colors(), e.color) << e.text;
  }
  EXPECT_EQ(cell(0, 1)->get_label(), "10.0.0.6");
  EXPECT_EQ(cell(4, 0)->get_label(), "1500");
  EXPECT_EQ(cell(4, 1)->get_label(), "N/A") << "no lamp reading";

  // Fewer projectors: rows go from the end; a renamed row reads its name, an empty name the model's.
  manager->remove_device_by_id(3);
  // For a rename, i_value is the row and s_value the new text. The checks below follow without
  // another update_ui(), so the table must already be up to date when the handler returns.
  send(pm::projector_list, [](oglui::event& e) {
    e.event_type = oglui::event_type::rename;
    e.i_value = 0;
    e.s_value = "Left";
  });
  EXPECT_EQ(rows()->get_row_count(), 3);
  EXPECT_EQ(rows()->get_list_item(0)->get_label(), "Left");
  send(pm::projector_list, [](oglui::event& e) {
    e.event_type = oglui::event_type::rename;
    e.i_value = 0;
    e.s_value = "";
  });
  EXPECT_EQ(rows()->get_list_item(0)->get_label(), "PJLink");
}

// Why a projector does not work is shown in its connection cell and in the
// properties' status, instead of a state it never reported.
TEST_F(projector_page, a_failing_projector_shows_why_in_its_row_and_status) {
  // The text given to a peer is its PJLink greeting: 0 asks for no login, 1 asks for one and
  // carries the random number that the password is hashed with.
  test::projector_peer failing("PJLINK 0\r"), silent("PJLINK 0\r"), secured("PJLINK 1 498e4a67\r");
  pjlink_projector_device& broken = add_pjlink("");
  pjlink_projector_device& quiet = add_pjlink("");
  pjlink_projector_device& locked = add_pjlink("");
  // A short reply timeout lets the silent projector be given up within the time that eventually()
  // waits.
  quiet.set_reply_timeout_ms(200);
  // Text command 18 sets the password. It comes before the projector is aimed at its peer, so the
  // wrong password is in place when the login is asked for.
  locked.send_text_command(18, "wrong");
  test::aim(broken, failing);
  test::aim(quiet, silent);
  test::aim(locked, secured);
  std::size_t taken = 0, locked_taken = 0;
  // The peers reply after these bytes have come in, so the replies follow real requests on an open
  // connection.
  test::receive(broken, failing, 27, taken);
  test::receive(locked, secured, 41, locked_taken);
  // The good power reply comes before the failing one on purpose of order: the later ERR4 must
  // fill the error field and leave the earlier "On" as it was.
  failing.send("%1POWR=1\r%1AVMT=30\r%1POWR=ERR4\r");
  secured.send("PJLINK ERRA\r");
  // One round moves both ends on the same thread: first the three projectors, then their peers.
  // Without the pumps the projectors would have nothing to connect to or read from.
  const auto step_all = [&] {
    bool changed = false;
    for (pjlink_projector_device* d : {&broken, &quiet, &locked}) d->update(changed);
    failing.pump();
    silent.pump();
    secured.pump();
  };
  ASSERT_TRUE(oxel::test::eventually([&] {
    step_all();
    // The three conditions belong to three different projectors and must hold in the same round,
    // since the table is filled once from that state.
    return !broken.get_current_status().error.empty() && !quiet.get_current_status().answering &&
           !locked.get_current_status().login_accepted;
  }));
  manager->update_ui();
  const oglui::color4 red{0.6, 0, 0, 1}, orange{0.6, 0.3, 0, 1};
  EXPECT_EQ(cell(1, 0)->get_label(), "Error");
  EXPECT_EQ(cell(1, 0)->get_text_colors(), orange);
  EXPECT_EQ(cell(2, 0)->get_label(), "On") << "the error is not a power state";
  EXPECT_EQ(cell(3, 0)->get_label(), "Open");
  EXPECT_EQ(cell(1, 2)->get_label(), "Password");
  EXPECT_EQ(cell(1, 2)->get_text_colors(), red);
  // The silent one is connected to again meanwhile: "No reply" while connected, else "Failed".
  EXPECT_TRUE(cell(1, 1)->get_label() == "No reply" || cell(1, 1)->get_label() == "Failed") << cell(1, 1)->get_label();
  EXPECT_EQ(cell(1, 1)->get_text_colors(), red);
  const std::pair<int, std::string> statuses[] = {
      {0, "Connected, error: POWR ERR4 (projector failure)"}, {2, "Not Connected: wrong password"}};
  for (const auto& [row, text] : statuses) {
    // The second argument is the current row. Selecting from code does not refill the panel by
    // itself here, so refresh_properties() is called before the label is read.
    rows()->set_selected_indices({row}, row);
    manager->refresh_properties();
    EXPECT_EQ(item<oglui::label>(pm::status_label, oglui::type_label)->get_label(), text);
  }
}

TEST_F(projector_page, the_properties_follow_the_selection_and_mixed_types_disable_them) {
  manager->add_projector({506, "", "Barco", ""});
  manager->add_projector({506, "", "Barco", ""});
  add_pjlink("10.0.0.9");
  manager->update_ui();
  auto* props = item<oglui::widget>(pm::properties_container, oglui::type_widget);
  ASSERT_NE(props, nullptr);
  EXPECT_FALSE(props->is_visible()) << "no current row";
  // The current row and the selection are separate things. Row 0 is current, so the type label
  // reads "Barco", while the buttons get the ids of all three selected projectors.
  rows()->set_selected_indices({0, 1, 2}, 0);
  manager->refresh_properties();
  EXPECT_TRUE(props->is_visible());
  EXPECT_FALSE(props->is_enabled()) << "two Barco and one PJLink";
  EXPECT_EQ(item<oglui::label>(pm::type_label, oglui::type_label)->get_label(), "Barco");
  // A button carries its targets as ids joined by "|". The handler takes them from the event's
  // string_id, which is why the sends further down can name projectors that are not selected.
  EXPECT_EQ(item<oglui::item>(pm::power_off_button, oglui::type_any)->get_string_id(), "0|1|2");
  rows()->set_selected_indices({2}, 2);
  manager->refresh_properties();
  EXPECT_TRUE(props->is_enabled());
  EXPECT_EQ(item<oglui::label>(pm::address_field, oglui::type_label)->get_label(), "10.0.0.9");
  EXPECT_EQ(item<oglui::label>(pm::status_label, oglui::type_label)->get_label(), "Not Connected");

  // Macros: a PJLink has none, so the whole row is hidden; a Barco keeps its names.
  auto* macros_row = item<oglui::item>(pm::macros_row, oglui::type_any);
  ASSERT_NE(macros_row, nullptr);
  EXPECT_FALSE(macros_row->is_visible());
  rows()->set_selected_indices({0}, 0);
  manager->refresh_properties();
  EXPECT_TRUE(macros_row->is_visible());
  item<oglui::label>(pm::macro_name_field, oglui::type_label)->set_label("M1");
  // The macro's name comes from the field's label and the targets from the event. M1 goes to
  // projectors 0 and 1, and id 9, which belongs to no device, is passed over.
  send(pm::add_macro_button, [](oglui::event& e) { e.string_id = "0|1|9"; });
  item<oglui::label>(pm::macro_name_field, oglui::type_label)->set_label("M2");
  // Saving goes to projector 0 alone, so it ends with M1 and M2 while projector 1 keeps just M1.
  send(pm::save_macro_button, [](oglui::event& e) { e.string_id = "0"; });
  EXPECT_EQ(manager->find_device(0)->get_current_status().macros, (std::vector<std::string>{"M1", "M2"}));
  EXPECT_EQ(manager->find_device(1)->get_current_status().macros, (std::vector<std::string>{"M1"}));
  auto* macro_list = item<oglui::combo>(pm::macros_combo, oglui::type_combo);
  ASSERT_EQ(macro_list->get_item_count(), 2);
  // Loading copies the name chosen in the combo back into the name field, replacing the M2 typed
  // there before.
  macro_list->set_selected_index(0);
  send(pm::load_macro_button, [](oglui::event& e) { e.string_id = "0"; });
  EXPECT_EQ(item<oglui::label>(pm::macro_name_field, oglui::type_label)->get_label(), "M1");
  send(pm::delete_macro_button, [](oglui::event& e) { e.string_id = "0"; });
  EXPECT_EQ(manager->find_device(0)->get_current_status().macros, (std::vector<std::string>{"M2"}));
  rows()->set_selected_indices({2}, 2);
  manager->refresh_properties();

  // The password as one bullet per character, coloured by the login flags.
  auto& pjlink = dynamic_cast<pjlink_projector_device&>(*manager->find_device(2));
  auto* password = item<oglui::label>(pm::password_field, oglui::type_label);
  ASSERT_NE(password, nullptr);
  struct login_case {
    const char* chunk;
    oglui::color4 color;
  };
  // The cases build on each other, as all chunks go to the same device. With no answer yet the
  // colour is half transparent white; a login greeting followed by a normal reply counts as
  // accepted and turns it green; ERRA then turns it red.
  const login_case cases[] = {{"", {1, 1, 1, 0.5}},
                              {"PJLINK 1 00112233\r%1POWR=0\r", {0, 0.6, 0, 1}},
                              {"PJLINK ERRA\r", {0.6, 0, 0, 1}}};
  send(pm::password_field, [](oglui::event& e) {
    e.string_id = "2";
    e.s_value = "abc";
  });
  for (const login_case& c : cases) {
    pjlink.parse_chunk(c.chunk);
    manager->refresh_properties();
    // The three characters of "abc" appear as three bullets, each of them three bytes in UTF-8, so
    // the label is nine bytes long. The password itself must not show up in the label.
    EXPECT_EQ(password->get_label(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2") << c.chunk;
    EXPECT_EQ(password->get_text_colors(), c.color) << c.chunk;
  }
}

TEST_F(projector_page, power_off_asks_once_and_the_answer_reaches_every_listed_projector) {
  test::projector_peer peer("PJLINK 0\r");
  // Both projectors connect to the same peer, so its received text holds the commands of both, and
  // one power off for each adds up to two.
  for (int i = 0; i < 2; ++i) add_pjlink("127.0.0.1").set_tcp_port(peer.port());
  manager->set_enabled(true);
  ASSERT_TRUE(oxel::test::eventually([&] {
    manager->update();
    peer.pump();
    // Both ends are checked, because the peer may have accepted a connection before the projector
    // reports itself connected, or the other way round.
    return peer.accepted() == 2 && manager->get_devices()[0]->is_connected() &&
           manager->get_devices()[1]->is_connected();
  }));
  send(pm::power_off_button, [](oglui::event& e) { e.string_id = "0|1"; });
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].text, "Are you sure you want to power off the selected projectors?");
  // The question is asked under the id of the answer control and with the ids it is about. The
  // answer therefore comes back as an ordinary event for exactly these projectors, whatever is
  // selected by then.
  EXPECT_EQ(questions[0].id, b + pm::power_off_answer);
  EXPECT_EQ(questions[0].string_id, "0|1");
  send(pm::power_off_button, [](oglui::event& e) {
    e.string_id = "1";
    e.network_event = true;
  });
  EXPECT_EQ(questions.size(), 1u) << "another server's press asks nothing";
  send(pm::power_off_button, [](oglui::event& e) { e.string_id = "1"; });
  ASSERT_EQ(questions.size(), 2u);
  // For a single id the question names the projector and its address; for several it uses the
  // general text.
  EXPECT_EQ(questions[1].text, "Are you sure you want to power off this projector : PJLink - 127.0.0.1 ?");

  const auto count = [&](const std::string& text) {
    int n = 0;
    // Searches on from one character after each hit, so commands that stand directly behind one
    // another are all counted.
    for (std::size_t at = peer.received().find(text); at != std::string::npos; at = peer.received().find(text, at + 1))
      ++n;
    return n;
  };
  send(pm::power_off_answer, [](oglui::event& e) {
    e.string_id = "0|1";
    e.b_value = false;
  });
  // The list also holds -1 and 99, which match no projector. They are skipped, and the two real
  // ids still get their command.
  send(pm::power_off_answer, [](oglui::event& e) {
    e.string_id = "0|1|-1|99";
    e.b_value = true;
  });
  // Commands leave through update() and arrive through pump(), so sending the answer alone does
  // not put them into the received text. The wait ends at two or more, and the exact number is
  // checked after it.
  EXPECT_TRUE(oxel::test::eventually([&] {
    manager->update();
    peer.pump();
    return count("%1POWR 0\r") >= 2;
  })) << peer.received();
  EXPECT_EQ(count("%1POWR 0\r"), 2) << "Cancel sends nothing: " << peer.received();
}

TEST_F(projector_page, web_interface_hands_the_address_to_the_desktop_opener_as_one_argument) {
  std::vector<std::vector<std::string>> started;
  // The starter is shared by the whole process. It records the program and its arguments as one
  // list instead of opening a browser, and returns true as a successful start would.
  platform::os::set_desktop_starter([&](const std::string& program, const std::vector<std::string>& arguments) {
    started.push_back(arguments);
    started.back().insert(started.back().begin(), program);
    return true;
  });
  add_pjlink("10.0.0.5");
  // The spaces and the semicolon must stay inside a single argument. If the address went through a
  // shell or were split at spaces, the recorded list would have more entries than the program and
  // one URL.
  add_pjlink("10.0.0.6; rm -rf x");
  send(pm::web_interface_button, [](oglui::event& e) { e.string_id = "0|1"; });
  // A press that came over the network opens nothing here, so the expected list has no third
  // entry.
  send(pm::web_interface_button, [](oglui::event& e) {
    e.string_id = "0";
    e.network_event = true;
  });
  // Reset before the test ends, since the lambda holds a reference to the local list and would
  // outlive it.
  platform::os::set_desktop_starter({});
  EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"xdg-open", "http://10.0.0.5"},
                                                           {"xdg-open", "http://10.0.0.6; rm -rf x"}}));
}

TEST_F(projector_page, deleting_rows_sends_their_ids_so_another_server_deletes_the_same) {
  for (int i = 0; i < 8; ++i) add_pjlink("10.0.0." + std::to_string(i + 1));
  manager->update_ui();
  rows()->set_selected_indices({3, 7}, 7);
  // Built by hand instead of with send(), because the handler writes the deleted ids into l_value
  // and the test needs the event afterwards.
  oglui::event e;
  e.id = b + pm::projector_list;
  e.event_type = oglui::event_type::button_pressed;
  manager->on_ui_event(e);
  EXPECT_EQ(e.l_value, (std::vector<std::int32_t>{3, 7}));
  EXPECT_EQ(manager->get_devices().size(), 6u);
  EXPECT_EQ(manager->find_device(3), nullptr);
  EXPECT_EQ(manager->find_device(7), nullptr);
  EXPECT_EQ(rows()->get_row_count(), 6);

  // The same event on a second server (nothing selected there) deletes those two.
  constexpr int other_base = 20166000;
  pm other;
  auto* other_page = new oglui::widget("Projector Devices", other_base, true, false, true);
  oglui::test::ui().add_container(other_page);
  other.build_ui(other_page);
  for (int i = 0; i < 8; ++i) other.add_projector({504, "", "PJLink", ""});
  // The copy carries the ids {3, 7} along with the event type; the id is then moved to the other
  // page's list and the event marked as coming from the network.
  oglui::event remote = e;
  remote.id = other_base + pm::projector_list;
  remote.network_event = true;
  other.on_ui_event(remote);
  EXPECT_EQ(other.get_devices().size(), 6u);
  EXPECT_EQ(other.find_device(3), nullptr);
  EXPECT_EQ(other.find_device(7), nullptr);
  // Ids do not shift when a projector goes, but positions do: with projector 3 gone, projector 7
  // stands at position 6. Projector 6 surviving shows that the ids were used.
  EXPECT_NE(other.find_device(6), nullptr);
}

// The lens, light, input and pattern rows follow the command kinds the
// current projector takes; the sliders take its ranges.
TEST_F(projector_page, the_lens_light_input_and_pattern_rows_follow_what_the_projector_takes) {
  // One control stands for each row, and its parent's visibility is what gets compared. The flags
  // in each case are matched by position, so a new offset needs a new flag in all of them.
  const int offsets[] = {pm::input_field,      pm::inputs_combo,     pm::light_output_slider, pm::lens_shift_h_slider,
                         pm::lens_left_button, pm::fine_left_button, pm::focus_near_button,   pm::zoom_in_button,
                         pm::test_patterns_combo};
  struct row_case {
    int type;
    const char* specific;
    std::vector<bool> shown;  // in the order of `offsets`
  };
  const row_case cases[] = {
      {504, "", {false, false, false, false, false, false, false, false, false}},     // PJLink
      {509, "RZ370", {false, true, false, false, false, false, false, false, true}},  // Panasonic
      {509, "RZ670", {false, true, true, false, true, true, true, true, true}},       // with lens and light
      {501, "", {true, false, false, true, false, false, false, false, true}},        // Christie M
      {506, "", {false, false, false, false, true, false, true, true, false}},        // Barco
  };
  for (const row_case& c : cases) {
    // Starting empty puts the new projector in row 0 each time. Its id is read from the device and
    // not assumed to be 0 in the last check of the loop.
    manager->delete_all_devices();
    projector_device* device = manager->add_projector({c.type, "", "", ""});
    ASSERT_NE(device, nullptr);
    // The specific type decides which commands are taken, so it is set before the panel is
    // refreshed: RZ370 shows inputs and patterns, RZ670 the light, lens, focus and zoom rows as
    // well.
    device->set_specific_type(c.specific);
    manager->update_ui();
    rows()->set_selected_indices({0}, 0);
    manager->refresh_properties();
    for (std::size_t i = 0; i < std::size(offsets); ++i) {
      oglui::item* control = item<oglui::item>(offsets[i], oglui::type_any);
      ASSERT_NE(control, nullptr) << offsets[i];
      ASSERT_NE(control->get_parent(), nullptr);
      EXPECT_EQ(control->get_parent()->is_visible(), c.shown[i]) << c.type << " " << c.specific << " offset " << offsets[i];
    }
    // Lens home is a kind of its own, shown on the step row with or without the steps.
    EXPECT_EQ(item<oglui::item>(pm::lens_home_button, oglui::type_any)->is_visible(), device->is_command_supported(23))
        << c.type << c.specific;
    // The home and step buttons share a row, so each is checked by its own visibility and not by
    // its parent's.
    EXPECT_EQ(item<oglui::item>(pm::lens_up_button, oglui::type_any)->is_visible(), device->is_command_supported(11))
        << c.type << c.specific;
    EXPECT_EQ(item<oglui::item>(pm::fine_up_button, oglui::type_any)->get_string_id(), std::to_string(device->get_id()))
        << "the fine steps reach the listed projector";
  }
}

// Each lens, light and step control gives the listed projector the command
// the same projector model queues when told directly (kind and value).
TEST_F(projector_page, the_lens_and_light_controls_reach_the_listed_projector_as_their_command_kinds) {
  auto* device = dynamic_cast<panasonic_projector_device*>(manager->add_projector({509, "", "Panasonic", ""}));
  ASSERT_NE(device, nullptr);
  // The twin is not added to the manager, so nothing but the direct calls below fills its queue.
  // It needs the same specific type as the listed device, since that decides which commands are
  // accepted.
  panasonic_projector_device twin(99, {509, "", "Panasonic", ""});
  device->set_specific_type("RZ670");
  twin.set_specific_type("RZ670");
  struct control_case {
    int offset;
    bool ctrl;
    double slider;
    int kind;  // -1: send_command 23
    double value;
  };
  // The value gives the direction: focus near is kind 12 with 0 and focus far the same kind with
  // 1. Ctrl changes the kind instead, so fine up is kind 21 with value 1, and with Ctrl kind 22
  // with value 1. The slider's 55 is passed on unchanged.
  const control_case cases[] = {
      {pm::light_output_slider, false, 55, 20, 55}, {pm::focus_near_button, false, 0, 12, 0},
      {pm::focus_far_button, false, 0, 12, 1},      {pm::zoom_in_button, false, 0, 13, 0},
      {pm::zoom_out_button, false, 0, 13, 1},       {pm::fine_left_button, false, 0, 21, 2},
      {pm::fine_right_button, false, 0, 21, 3},     {pm::fine_up_button, false, 0, 21, 1},
      {pm::fine_down_button, false, 0, 21, 0},      {pm::fine_up_button, true, 0, 22, 1},
      {pm::lens_home_button, false, 0, -1, 0},
  };
  for (const control_case& c : cases) {
    // Both queues start empty for each control, so their sizes compare what this one event queued.
    device->command_queue.clear();
    twin.command_queue.clear();
    send(c.offset, [&](oglui::event& e) {
      e.string_id = std::to_string(device->get_id());
      e.d_value = c.slider;
      e.key_modifiers_state.ctrl = c.ctrl;
    });
    if (c.kind < 0)
      twin.send_command(23);
    else
      twin.set_value(c.kind, c.value);
    // If the twin took nothing, two empty queues would count as equal and back() would read from
    // an empty container, so this has to stop the test first.
    ASSERT_FALSE(twin.command_queue.empty()) << c.offset;
    ASSERT_EQ(device->command_queue.size(), twin.command_queue.size()) << "offset " << c.offset;
    EXPECT_EQ(device->command_queue.back().immediate, twin.command_queue.back().immediate) << "offset " << c.offset;
  }
}

// The toolkit's own dialog: its buttons send offset 4 with the answer, which
// the manager takes ("Cancel" adds nothing, "Add" adds).
TEST_F(projector_page, the_toolkits_add_dialog_sends_its_answer_to_the_manager) {
  constexpr int own_base = 10177000;
  pm own;
  // The dialog picks its type by position in the list of available devices, so that list must be
  // filled before it opens. This manager keeps its own open_dialog, which brings up the toolkit's
  // message box.
  ASSERT_TRUE(oxel::test::eventually([&] {
    own.update();
    return !own.is_refresh_requested() && !own.get_available_devices().empty();
  }));
  auto* own_page = new oglui::widget("Projector Devices", own_base, true, false, true);
  oglui::test::ui().add_container(own_page);
  own.build_ui(own_page);
  std::vector<oglui::event> sent;
  oglui::test::ui().set_event_callback([&](oglui::event& e) {
    sent.push_back(e);
    return true;
  });
  // A position in the list of types, not a type number such as 504.
  own.add_type_index = 6;  // PJLink
  own.add_address = "10.0.0.5";
  // Cancel comes first, while there are no projectors, so the expected count is 0 after it and 1
  // after "Add". The loop's button 0 is on_button_1 and answers with i_value 1; button 1 answers
  // with 0.
  for (const int button : {1, 0}) {  // "Cancel", then "Add"
    sent.clear();
    own.open_add_dialog();
    const auto& modal = oglui::test::ui().get_modal_containers();
    ASSERT_FALSE(modal.empty());
    auto* box = dynamic_cast<oglui::message_box*>(modal.back());
    ASSERT_NE(box, nullptr);
    if (button == 0)
      box->on_button_1(oglui::event());
    else
      box->on_button_2(oglui::event());
    // A click leaves its event waiting in the ui. It reaches the callback, and with it the list
    // searched below, when the events are delivered.
    oglui::test::ui().deliver_events();
    const auto answer = std::find_if(sent.begin(), sent.end(), [](const oglui::event& e) { return e.id == own_base + pm::add_answer; });
    ASSERT_NE(answer, sent.end()) << "button " << button << " sent no answer";
    EXPECT_EQ(answer->event_type, oglui::event_type::button_pressed);
    EXPECT_EQ(answer->i_value, button == 0 ? 1 : 0);
    // The callback just records, so the answer is handed to the manager here.
    own.on_ui_event(*answer);
    EXPECT_EQ(own.get_devices().size(), button == 0 ? 1u : 0u);
  }
  EXPECT_EQ(own.get_devices()[0]->get_tcp_address(), "10.0.0.5");
}

TEST_F(projector_page, the_add_dialog_keeps_its_values_limits_the_count_and_follows_the_type) {
  send(pm::add_button, [](oglui::event&) {});
  ASSERT_NE(dialog, nullptr);
  auto* count = item<oglui::label>(pm::add_count_field, oglui::type_label);
  auto* port = item<oglui::label>(pm::add_port_field, oglui::type_label);
  auto* login = item<oglui::widget>(pm::add_login_box, oglui::type_any);
  ASSERT_TRUE(count && port && login);
  EXPECT_EQ(count->get_label(), "1");
  EXPECT_FALSE(login->is_visible()) << "Barco is the first type";
  // The count is kept between 1 and 255 and the field is rewritten with the result: 0 and -5
  // become 1, 300 becomes 255, and 12 stays.
  for (const auto& entry : {std::pair{"0", "1"}, {"-5", "1"}, {"300", "255"}, {"12", "12"}}) {
    send(pm::add_count_field, [&](oglui::event& e) { e.s_value = entry.first; });
    EXPECT_EQ(count->get_label(), entry.second) << entry.first;
  }
  EXPECT_EQ(manager->add_count, 12);
  // Choosing a type fills in its port and decides whether the login box shows. The value is again
  // the position in the list of types.
  send(pm::add_type_combo, [](oglui::event& e) { e.i_value = 1; });  // Barco JSON
  EXPECT_EQ(port->get_label(), "9090");
  EXPECT_FALSE(login->is_visible());
  send(pm::add_type_combo, [](oglui::event& e) { e.i_value = 7; });  // Panasonic
  EXPECT_EQ(port->get_label(), "1024");
  EXPECT_TRUE(login->is_visible());

  send(pm::add_type_combo, [](oglui::event& e) { e.i_value = 6; });  // PJLink
  send(pm::add_address_field, [](oglui::event& e) { e.s_value = "10.0.0.5"; });
  send(pm::add_count_field, [](oglui::event& e) { e.s_value = "2"; });
  send(pm::add_answer, [](oglui::event& e) { e.i_value = 0; });
  EXPECT_TRUE(manager->get_devices().empty()) << "Cancel adds nothing";
  // An extra projector is added and selected so that there is a selection for the adding to clear.
  // It is removed again before the devices are counted.
  manager->add_projector({504, "", "PJLink", ""})->set_tcp_address("10.9.9.9");
  manager->update_ui();
  rows()->set_selected_indices({0}, 0);
  send(pm::add_answer, [](oglui::event& e) { e.i_value = 1; });
  EXPECT_TRUE(rows()->get_selection().empty()) << "adding clears the selection";
  manager->remove_device_by_id(0);
  manager->update_ui();
  ASSERT_EQ(manager->get_devices().size(), 2u);
  EXPECT_EQ(manager->get_devices()[1]->get_tcp_address(), "10.0.0.6");
  EXPECT_EQ(manager->get_devices()[1]->get_tcp_port(), 4352);
  EXPECT_EQ(rows()->get_row_count(), 2);

  // Opened again: the address and port stay, the count starts at 1.
  send(pm::add_button, [](oglui::event&) {});
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(item<oglui::label>(pm::add_address_field, oglui::type_label)->get_label(), "10.0.0.5");
  EXPECT_EQ(manager->add_count, 1);
  // Another server's answer adds without a box, though both addresses are taken.
  send(pm::add_answer, [](oglui::event& e) {
    e.i_value = 1;
    e.network_event = true;
  });
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(manager->get_devices().size(), 2u);
}

// The installation's types file gives the dialog its login and its list of
// specific types, read when the manager is made and when the dialog opens.
class projector_add_dialog : public oglui::test::oglui_fixture {};

TEST_F(projector_add_dialog, offers_the_types_files_login_and_lists_its_typed_models) {
  constexpr int own_base = 10188000;
  system::folder_registry* registry = singleton<system::folder_registry>::get_instance();
  // The registry is shared by all tests in the process, so the real folder is remembered here and
  // put back at the end.
  const std::string assets = registry->get_folder(13);
  oxel::test::temp_folder folder;
  registry->set_folder(13, folder.path() + "/");
  std::filesystem::create_directories(folder.path() + "/xml");
  const std::string path = folder.path() + "/xml/panasonic_projector_types.xml";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before a manager reads it. The middle projector has patterns but no type.
  std::ofstream(path) << "<types>\n<global_username>\nadmin1\n</global_username>\n"
                         "<global_password>\npw 2\n</global_password>\n"
                         "<projector>\n<type>\nRZ670\n</type>\n</projector>\n"
                         "<projector>\n<patterns>\n</patterns>\n</projector>\n"
                         "<projector>\n<type>\nRZ370\n</type>\n</projector>\n</types>\n";
  struct opened {
    std::string user, password;
    std::vector<std::string> types;
    std::string chosen;
    int warnings;
  };
  const auto open = [&] {
    // Made before the manager, so that a warning logged while the manager is being constructed is
    // counted too.
    oxel::test::log_capture log;
    pm manager;
    auto* page = new oglui::widget("Projector Devices", own_base, true, false, true);
    oglui::test::ui().add_container(page);
    manager.build_ui(page);
    oglui::widget* dialog = nullptr;
    manager.open_dialog = [&](oglui::item* content) {
      dialog = new oglui::widget("Add Projector", oglui::invalid_id, true, false, true);
      dialog->add_item(content);
      oglui::test::ui().add_container(dialog);
    };
    manager.open_add_dialog();
    // The values are copied out, because the manager ends with this lambda and the result is
    // compared afterwards.
    opened got{manager.add_user_name, manager.add_password, {}, "", 0};
    auto* combo = dynamic_cast<oglui::combo*>(
        oglui::test::ui().get_item(own_base + pm::add_specific_combo, oglui::type_any));
    if (combo != nullptr) {
      for (int i = 0; i < combo->get_item_count(); ++i) got.types.push_back(combo->get_item(i)->name);
      got.chosen = combo->get_selected_name();
    }
    got.warnings = log.count(WARNING, "Failed to open panasonic supported types file.");
    // Dialog and page leave the ui again, since the second call builds new ones with the same ids.
    if (dialog != nullptr) oglui::test::ui().remove_container(dialog, true);
    oglui::test::ui().remove_container(page, true);
    return got;
  };
  const opened with_file = open();
  EXPECT_EQ(with_file.user, "admin1");
  EXPECT_EQ(with_file.password, "pw 2");
  EXPECT_EQ(with_file.types, (std::vector<std::string>{"RZ670", "RZ370"})) << "a model without a type is not listed";
  // The choice is RZ370 although RZ670 stands first in the file, so the preselected model is not
  // simply the first entry.
  EXPECT_EQ(with_file.chosen, "RZ370");
  EXPECT_EQ(with_file.warnings, 0);
  std::filesystem::remove(path);
  const opened without = open();
  EXPECT_EQ(without.user, "");
  EXPECT_TRUE(without.types.empty());
  EXPECT_EQ(without.warnings, 2) << "the manager and the dialog each say so";
  // The checks above are EXPECTs, which let the test run on to this line. A fatal assertion would
  // return early and leave later tests with the temporary folder.
  registry->set_folder(13, assets);
}

TEST_F(projector_page, ctrl_with_either_plus_key_presses_add_projector) {
  std::vector<oglui::event> fired;
  oglui::test::ui().set_event_callback([&](oglui::event& e) {
    fired.push_back(e);
    return true;
  });
  // The focus is on the list, so the key press starts there and has to find the button through its
  // shortcut.
  oglui::test::ui().set_focus_item(rows());
  for (const bool ctrl : {false, true}) {
    platform::os::modifier_state held;
    held.control = ctrl;
    // Lives for one turn of the outer loop, so both keys are tried with the same Ctrl state.
    oglui::test::held_keys keys(held);
    // Windows virtual key codes: 187 is the plus key of the main block and 107 the one on the
    // number pad.
    for (const int key : {187, 107}) {
      fired.clear();
      oglui::test::ui().on_key(key, platform::window::key_phase::first_press);
      // Each press is followed by its release, so the next key does not begin with this one still
      // down.
      oglui::test::ui().on_key(key, platform::window::key_phase::release);
      const bool pressed = std::any_of(fired.begin(), fired.end(), [](const oglui::event& e) {
        return e.id == b + pm::add_button && e.event_type == oglui::event_type::shortcut_key;
      });
      EXPECT_EQ(pressed, ctrl) << "key " << key << (ctrl ? " with" : " without") << " Ctrl";
      // The callback only records, so the button's events are passed on here. Without Ctrl there
      // should be no shortcut event, and the dialog checked at the end comes from the turn with
      // Ctrl.
      for (oglui::event& e : fired)
        if (e.id == b + pm::add_button) manager->on_ui_event(e);
    }
  }
  EXPECT_NE(dialog, nullptr) << "the pressed button opens the dialog";
}

}  // namespace
}  // namespace oxel::io::projector
