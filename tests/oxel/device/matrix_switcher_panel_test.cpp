// The Matrix Switcher page of the I/O Manager: the slot rows, the grid of a
// connected router in both views, header edits, and the address refusal.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/matrix_switcher/matrix_switcher_device_manager.h"
#include "oxel/io/matrix_switcher/matrix_switcher_devices.h"
#include "oxel/timing/clock.h"
#include "tests/oxel/device/projector_peer.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_clock.h"

namespace oxel::io::matrix_switcher {
namespace {

namespace oglui = oxel::oglui;
using msm = matrix_switcher_device_manager;

// Runs the page without drawing or a mouse: the manager builds its widgets into the test
// interface, events are passed to it directly, and its message boxes land in a list.
class matrix_page : public oglui::test::oglui_fixture {
 protected:
  // The base id of the page. Each control's id is this number plus an offset named in the manager,
  // which is how send() and the lookups address it.
  static constexpr int b = 10156000;
  void SetUp() override {
    oglui_fixture::SetUp();
    manager = std::make_unique<msm>();
    manager->show_message = [this](const std::string& title, const std::string& text) {
      boxes.push_back(title + ": " + text);
    };
    // The tests choose a router by its index in the scanned list, so the list has to be complete
    // before any of them starts.
    ASSERT_TRUE(oxel::test::eventually([this] {
      manager->update();
      return manager->get_available_devices().size() == 6;
    }));
    page = new oglui::widget("Matrix Switcher", b, true, false, true);
    oglui::test::ui().add_container(page);
    manager->build_ui(page);
  }
  void TearDown() override {
    // Tests may have installed the fixture's own clock as the global time source. It is taken out
    // first, so that the manager's end and later tests run on real time.
    timing::set_time_source({});
    manager.reset();
    oglui_fixture::TearDown();
  }
  // The string id says which part of a control is meant: a slot such as "1" for the address field,
  // or slot, input and output such as "0 1 3" for a grid cell. The text is empty unless given.
  void send(int offset, const std::string& string_id, int kind, const std::string& text = "", int value = 0) {
    oglui::event e;
    e.id = b + offset;
    e.string_id = string_id;
    e.event_type = kind;
    e.s_value = text;
    e.i_value = value;
    manager->on_ui_event(e);
  }
  // Looks the widget up anew on each call, so no pointer is kept across a refresh. The result is
  // null when the item is not there.
  oglui::container* editor() {
    return dynamic_cast<oglui::container*>(oglui::test::ui().get_item(b + msm::matrix_editor, oglui::type_widget));
  }
  // A Videohub of `inputs` x `outputs` in slot 0, connected to the peer and sized by its dump.
  blackmagic_sdi_matrix_device& connected_router(oxel::io::projector::test::projector_peer& peer, int inputs,
                                                 int outputs) {
    manager->insert_slot(0);
    manager->replace_selected_device(3);
    auto& hub = dynamic_cast<blackmagic_sdi_matrix_device&>(*manager->get_device(0));
    hub.active = true;
    hub.ip_address = "127.0.0.1";
    hub.port = peer.port();
    hub.connect();
    // Both ends must be stepped in the same loop, or neither would see the other's bytes. The
    // exact comparison also shows that the routing request is all the router has sent so far.
    EXPECT_TRUE(oxel::test::eventually([&] {
      hub.update();
      peer.pump();
      return peer.accepted() == 1 && hub.connection_seen && peer.received() == "VIDEO OUTPUT ROUTING:\n\n\n";
    }));
    peer.send("VIDEOHUB DEVICE:\nVideo inputs: " + std::to_string(inputs) + "\nVideo outputs: " +
              std::to_string(outputs) + "\n\n");
    // The size comes from one block, so once the output count is right the input count has been
    // read too. EXPECT is used because ASSERT cannot return from a function that has a result.
    EXPECT_TRUE(oxel::test::eventually([&] {
      hub.update();
      return hub.get_output_count() == outputs;
    }));
    return hub;
  }
  // Lets the 200 ms throttle pass, then refreshes the grid.
  void refresh_grid_after_throttle() {
    // One millisecond past the limit, so the refresh does not depend on how the exact limit is
    // treated.
    clock.advance_ms(msm::grid_refresh_ms + 1);
    manager->refresh_grid();
  }

  // Ahead of the real clock, which timed the page's first grid refresh.
  oxel::test::fake_clock clock{timing::get_precise_time_us() + 1e9};
  std::unique_ptr<msm> manager;
  oglui::widget* page = nullptr;
  std::vector<std::string> boxes;
};

TEST_F(matrix_page, slot_rows_name_their_router) {
  manager->insert_slot(0);
  manager->replace_selected_device(3);
  manager->insert_slot(1);
  manager->update_ui();
  auto* rows = dynamic_cast<oglui::list*>(oglui::test::ui().get_item(b + msm::slot_list, oglui::type_list));
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->get_row_count(), 2);
  // Labels count slots from 1, while the manager counts from 0: slot 0 shows as "1-" and the empty
  // slot 1 as "2-".
  EXPECT_EQ(rows->get_list_item(0)->get_label(), "1- Blackmagic SDI Matrix");
  EXPECT_EQ(rows->get_list_item(0)->get_style(), 15);
  EXPECT_EQ(rows->get_list_item(1)->get_label(), "2- No Device");
}

TEST_F(matrix_page, the_grid_names_input_first_in_both_views_and_headers_route_nothing) {
  oxel::io::projector::test::projector_peer peer;
  auto& hub = connected_router(peer, 2, 3);
  ASSERT_EQ(hub.get_output_count(), 3);
  // From here time moves only through advance_ms, so the throttle opens when the test says so and
  // not because a step was slow.
  timing::set_time_source(clock.function());
  refresh_grid_after_throttle();
  ASSERT_NE(editor(), nullptr);
  ASSERT_EQ(editor()->get_item_count(), 3) << "header row + 2 inputs";
  const auto row = [&](int r) { return dynamic_cast<oglui::container*>(editor()->get_item_at_index(r)); };
  // Four items are the corner and three output headers.
  EXPECT_EQ(row(0)->get_item_count(), 4);
  // Grid numbers start at 1 because 0 stands for the header. Row 1, column 3 is slot 0, input 1,
  // output 3.
  EXPECT_EQ(row(1)->get_item_at_index(3)->get_string_id(), "0 1 3");
  EXPECT_TRUE(editor()->is_visible());

  send(msm::normal_corner, "", oglui::event_type::button_pressed);
  refresh_grid_after_throttle();
  ASSERT_EQ(editor()->get_item_count(), 4) << "flipped: header row + 3 outputs";
  EXPECT_EQ(row(0)->get_item_count(), 3);
  // In the flipped view the same connection sits in row 3, column 1. Its id still reads "0 1 3",
  // so the event code need not know which view is shown.
  EXPECT_EQ(row(3)->get_item_at_index(1)->get_string_id(), "0 1 3");

  // A header click routes nothing; an emptied output header takes its number.
  const std::size_t before = peer.received().size();
  // Input 0 marks this as the header of output 2. The rename that follows carries empty text, so
  // the label at index 1 falls back to the number "2".
  send(msm::grid_cell, "0 0 2", oglui::event_type::button_pressed);
  send(msm::grid_cell, "0 0 2", oglui::event_type::rename);
  EXPECT_EQ(hub.custom_output_labels.at(1), "2");
  // Grid cell input 2, output 1 goes out as "0 1", output first and counted from 0. The block is
  // 22 + 4 + 2 = 28 bytes, and a route sent by the header click would have come before it and
  // broken the comparison.
  send(msm::grid_cell, "0 2 1", oglui::event_type::button_pressed);
  ASSERT_TRUE(oxel::test::eventually([&] {
    peer.pump();
    return peer.received().size() >= before + 28;
  }));
  EXPECT_EQ(peer.received().substr(before, 28), "VIDEO OUTPUT ROUTING:\n0 1\n\n\n") << "only the cell routes";
  EXPECT_EQ(hub.get_cell(1, 0), 0) << "the grid waits for the router's report";

  // Within 200 ms nothing is repainted; a router of 0 inputs hides the editor.
  EXPECT_TRUE(manager->is_matrix_dirty());
  // The clock has not moved since the last refresh, so this call is held back. The dirty flag must
  // stay set, or the pending change would never be painted.
  manager->refresh_grid();
  EXPECT_TRUE(manager->is_matrix_dirty());
  refresh_grid_after_throttle();
  EXPECT_FALSE(manager->is_matrix_dirty());
  // Changes the size without touching the connection, so the editor is hidden and emptied because
  // of the missing inputs alone.
  hub.matrix_size = {0, 3};
  refresh_grid_after_throttle();
  EXPECT_FALSE(editor()->is_visible());
  EXPECT_EQ(editor()->get_item_count(), 0);
}

// Slot 1 is the one edited, with a used address below it and another above it, so both directions
// of the rule are covered.
TEST_F(matrix_page, an_address_a_lower_slot_uses_or_no_address_is_refused) {
  for (int slot = 0; slot < 3; ++slot) {
    manager->insert_slot(slot);
    manager->replace_selected_device(3);
  }
  manager->get_device(0)->ip_address = "10.0.0.1";
  manager->get_device(2)->ip_address = "10.0.0.3";
  for (const char* refused : {"10.0.0.1", "0.0.0.0"}) {
    boxes.clear();
    send(msm::address_field, "1", oglui::event_type::rename, refused);
    EXPECT_EQ(manager->get_device(1)->ip_address, "") << refused;
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "Cannot use address: The specified IP address is already used by another matrix device"}));
  }
  boxes.clear();
  send(msm::address_field, "1", oglui::event_type::rename, "10.0.0.3");
  EXPECT_EQ(manager->get_device(1)->ip_address, "10.0.0.3") << "only a higher slot uses it";
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace oxel::io::matrix_switcher
