// The Art-Net node's page of the I/O Manager: its settings and interfaces,
// the events of its items and the viewer of one universe's received values.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/artnet.h"
#include "oxel/log_level.h"
#include "oxel/singleton.h"
#include "oxel/socket/network_adapter_internal.h"
#include "oxel/socket/network_adapter_manager.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/free_ports.h"
#include "tests/support/log_capture.h"

namespace oxel::io {
namespace {

namespace oglui = oxel::oglui;

constexpr std::uint32_t loopback_record_subnet = 2130706433;  // 127.0.0.1 / 255.255.255.255

// An ArtDmx datagram of 512 channels for the universe, zero but for `set`.
std::string art_dmx(int universe, const std::vector<std::pair<int, int>>& set) {
  // Eight bytes of identifier with its terminating zero, then the opcode 0x5000 low byte first,
  // protocol version 14 high byte first, and zero for sequence and physical port. The explicit
  // length 6 is needed because the literal starts with a zero byte and would otherwise give an
  // empty string.
  std::string datagram = std::string("Art-Net") + '\0' + std::string("\x00\x50\x00\x0e\x00\x00", 6);
  // The universe goes low byte first, so universe 3 becomes 03 00, while the length after it goes
  // high byte first: 02 00 is 512. That completes an 18-byte header and a 530-byte datagram.
  datagram += static_cast<char>(universe & 0xFF);
  datagram += static_cast<char>(universe >> 8);
  datagram += std::string("\x02\x00", 2);
  std::string channels(512, '\0');
  // Channels are zero-based here and must lie in 0 to 511, as the index is unchecked. A value such
  // as 200 keeps its bit pattern 0xC8 in the char even where char is signed.
  for (const auto& [channel, value] : set) channels[static_cast<std::size_t>(channel)] = static_cast<char>(value);
  return datagram + channels;
}

// Every item under the container, depth first.
void collect(oglui::container& c, std::vector<oglui::item*>& out) {
  // A container is listed before its own children and siblings keep their order. The tests index
  // into the result, so they rely on this sequence.
  for (oglui::item* it : c.get_items()) {
    out.push_back(it);
    if (auto* inner = dynamic_cast<oglui::container*>(it)) collect(*inner, out);
  }
}

// Runs a real node against a real page, but with a made-up system adapter list and with events
// handed straight to the node. A test changes the node through send() or its setters, then reads
// the widgets back by id or by label to see whether the page followed.
class artnet_page : public oglui::test::oglui_fixture {
 protected:
  // Base id of the page. The artnet offsets are added to it both when an item is looked up and
  // when an event is addressed.
  static constexpr int b = 10150000;
  void SetUp() override {
    oglui_fixture::SetUp();
    // One network card besides the loopback record the manager adds.
    previous_query_ = socket::detail::set_system_query([] {
      socket::detail::system_adapter card;
      card.description = "Show LAN";
      card.name = "eth7";
      card.addresses.push_back({"10.1.2.3", "255.255.255.0"});
      return std::optional<std::vector<socket::detail::system_adapter>>(std::vector{card});
    });
    singleton<socket::network_adapter_manager>::get_instance()->refresh();
    node = std::make_unique<artnet>();
    page = new oglui::widget("Art-Net", b, true, false, true);
    oglui::test::ui().add_container(page);
    node->build_ui(page);
  }
  // The node goes first, while the page it was built on still exists. The adapter manager is a
  // singleton that outlives the test, so the earlier query is restored and then refreshed;
  // otherwise the invented card would leak into later tests of the same process.
  void TearDown() override {
    node.reset();
    socket::detail::set_system_query(previous_query_);
    singleton<socket::network_adapter_manager>::get_instance()->refresh();
    oglui_fixture::TearDown();
  }
  template <typename T>
  T* item(int offset) {
    // Null when no item has the id and also when the item is of another type, so a null check
    // covers both.
    return dynamic_cast<T*>(page->find_item(b + offset, oglui::type_any));
  }
  std::string text_of(int offset) {
    auto* l = item<oglui::label>(offset);
    // A missing label gives a text that no expectation uses, so the comparison fails readably
    // instead of dereferencing null.
    return l != nullptr ? l->get_label() : "<none>";
  }
  std::vector<oglui::item*> labelled(const std::function<bool(const std::string&)>& pick) {
    std::vector<oglui::item*> all, found;
    collect(*page, all);
    for (oglui::item* it : all)
      if (pick(it->get_label())) found.push_back(it);
    return found;
  }
  bool has_label(const std::string& text) {
    return !labelled([&](const std::string& l) { return l == text; }).empty();
  }
  // The event bypasses the widget, so the widget does not change by being operated. A new text or
  // selection seen afterwards was written by the node.
  void send(int offset, int kind, const std::function<void(oglui::event&)>& fill) {
    oglui::event e;
    e.id = b + offset;
    e.event_type = kind;
    fill(e);
    node->on_ui_event(e);
  }
  void rename(int offset, const std::string& text) {
    send(offset, oglui::event_type::rename, [&](oglui::event& e) { e.s_value = text; });
  }
  void toggle(int offset, bool on) {
    send(offset, oglui::event_type::value_changed, [&](oglui::event& e) { e.b_value = on; });
  }
  // The viewer's tab shown and its toggle on: the next refresh builds the grid.
  void show_viewer() {
    auto* tabs = item<oglui::tab_widget>(artnet::view_tabs);
    ASSERT_NE(tabs, nullptr);
    tabs->set_current_tab(1);
    toggle(artnet::viewer_toggle, true);
  }
  // The 512 value cells in channel order.
  std::vector<oglui::label*> cells() {
    // Cells are recognised by the tooltip prefix "c : ", which leaves out the row and column
    // headings. Without the viewer box the result is empty, and the caller's size check fails.
    std::vector<oglui::label*> found;
    auto* viewer = item<oglui::container>(artnet::viewer_box);
    if (viewer == nullptr) return found;
    std::vector<oglui::item*> all;
    collect(*viewer, all);
    for (oglui::item* it : all)
      if (it->get_tooltip().rfind("c : ", 0) == 0) found.push_back(dynamic_cast<oglui::label*>(it));
    return found;
  }

  socket::detail::system_query previous_query_;
  std::unique_ptr<artnet> node;
  // Not deleted by the fixture: the page is handed to the ui with add_container in SetUp.
  oglui::widget* page = nullptr;
};

TEST_F(artnet_page, shows_the_settings_the_interfaces_and_no_activity) {
  for (const char* text : {"Settings", "freq", "default val", "Select network interface :", "Refresh", "Status : ",
                           "Art-Net Fixtures", "Art-Net Viewer", "Filter (ex: 1,3,25-45)"})
    EXPECT_TRUE(has_label(text)) << text;
  ASSERT_NE(item<oglui::toggle>(artnet::server_toggle), nullptr);
  EXPECT_EQ(item<oglui::toggle>(artnet::server_toggle)->get_label(), "Enable Art-Net Server");
  EXPECT_EQ(item<oglui::toggle>(artnet::always_receive_toggle)->get_label(), "Always Receive");
  EXPECT_EQ(text_of(artnet::status_label), "Not bound") << "a node bound to no interface";
  EXPECT_EQ(text_of(artnet::frequency_field), "30");
  EXPECT_EQ(text_of(artnet::fill_field), "255");
  EXPECT_EQ(text_of(artnet::expression_field), "all");
  ASSERT_NE(item<oglui::container>(artnet::fixture_items), nullptr) << "the fixture manager's container";

  auto* interfaces = item<oglui::combo>(artnet::interfaces_combo);
  ASSERT_NE(interfaces, nullptr);
  ASSERT_EQ(interfaces->get_item_count(), 3);
  const std::pair<std::string, int> expected[] = {{"Art-Net disabled", 0},
                                                  {"Show LAN : 10.1.2.3", 0x0A010200},
                                                  {"localhost : 127.0.0.1", static_cast<int>(loopback_record_subnet)}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(interfaces->get_item(i)->name, expected[i].first);
    EXPECT_EQ(interfaces->get_item(i)->id, expected[i].second);
  }
  EXPECT_EQ(interfaces->get_selected_name(), "Art-Net disabled") << "an unbound node";

  // The slider offers the universes 0 to 32767 only.
  auto* preview = item<oglui::slider>(artnet::preview_slider);
  ASSERT_NE(preview, nullptr);
  node->set_preview_universe(7);
  EXPECT_EQ(preview->get_value(), 7.0) << "the setter moves the slider";
  // 40000 is above the range, so the slider stops at its upper end, 32767, the highest 15-bit
  // universe number.
  node->set_preview_universe(40000);
  EXPECT_EQ(preview->get_value(), 32767.0);
}

TEST_F(artnet_page, item_events_change_the_node_and_the_page_follows) {
  toggle(artnet::server_toggle, true);
  EXPECT_TRUE(node->is_server_enabled());
  toggle(artnet::always_receive_toggle, true);
  EXPECT_TRUE(node->is_always_receive());
  // Changed behind the page's back, so update_ui() has to carry the state to the toggle.
  node->set_server_enabled(false);
  node->update_ui();
  EXPECT_FALSE(item<oglui::toggle>(artnet::server_toggle)->get_value()) << "the toggle shows the node's state";
  EXPECT_TRUE(item<oglui::toggle>(artnet::always_receive_toggle)->get_value());

  struct edit {
    int field;
    const char* typed;
    const char* shown;  // the field's text after the refresh
  };
  // Text without a number reads as 0. A negative frequency is held at 0, whereas the fill value
  // keeps its low byte: 300 - 256 = 44, and -1 becomes 255. Order matters, since the checks after
  // the loop use the last frequency and expression entered here.
  const edit edits[] = {
      {artnet::frequency_field, "25", "25"},  {artnet::frequency_field, "fast", "0"},
      {artnet::frequency_field, "-4", "0"},   {artnet::fill_field, "300", "44"},
      {artnet::fill_field, "-1", "255"},      {artnet::fill_field, "x", "0"},
      {artnet::expression_field, "1, 3-4", "1, 3-4"},
  };
  for (const edit& e : edits) {
    SCOPED_TRACE(e.typed);
    rename(e.field, e.typed);
    // Read without an update_ui() in between, so handling the rename must itself rewrite the
    // field.
    EXPECT_EQ(text_of(e.field), e.shown);
  }
  // The last frequency typed was "-4", stored as 0. The period is then 33 ms, the same as 1000 /
  // 30 in whole numbers, rather than a division by zero. At 25 it is 1000 / 25 = 40.
  EXPECT_EQ(node->get_send_period_ms(), 33) << "frequency 0";
  rename(artnet::frequency_field, "25");
  EXPECT_EQ(node->get_send_period_ms(), 40);
  EXPECT_EQ(node->get_monitored_universes(), (std::set<int>{1, 3, 4}));
  {
    // Typed in the panel, ALL is lowered: no invalid expression.
    test::log_capture log;
    rename(artnet::expression_field, "ALL");
    EXPECT_EQ(log.count(WARNING), 0);
    EXPECT_EQ(log.count(INFO, "Universes Monitored : ALL"), 1);
    EXPECT_EQ(text_of(artnet::expression_field), "all");
  }

  // Bound to the loopback record (on a port of the test's own), then
  // "Art-Net disabled" chosen: the node stops and the combo follows.
  const int port = test::free_port();
  ASSERT_NE(port, 0);
  node->start(static_cast<int>(loopback_record_subnet), port);
  ASSERT_TRUE(node->is_running());
  node->update_ui();
  EXPECT_EQ(text_of(artnet::status_label), "No Activity") << "bound, nothing sent or received yet";
  EXPECT_EQ(item<oglui::combo>(artnet::interfaces_combo)->get_selected_name(), "localhost : 127.0.0.1");
  // The value is the id of the chosen entry, not its position. Status and selection are checked
  // without another update_ui(), so the handler refreshes the combo too.
  send(artnet::interfaces_combo, oglui::event_type::selection_changed, [](oglui::event& e) { e.i_value = 0; });
  EXPECT_FALSE(node->is_running());
  EXPECT_EQ(node->get_adapter_id(), 0);
  EXPECT_EQ(item<oglui::combo>(artnet::interfaces_combo)->get_selected_name(), "Art-Net disabled");
  EXPECT_EQ(node->get_port(), artnet::default_port) << "the panel always binds the default port";

  // "Refresh" lists the adapters the system has now.
  socket::detail::set_system_query([] {
    socket::detail::system_adapter card;
    card.description = "Stage Net";
    card.name = "eth8";
    card.addresses.push_back({"10.9.0.4", "255.255.0.0"});
    return std::optional<std::vector<socket::detail::system_adapter>>(std::vector{card});
  });
  send(artnet::refresh_button, oglui::event_type::button_pressed, [](oglui::event&) {});
  // Still three entries, so the new card replaced the old one in the list instead of being added
  // to it.
  ASSERT_EQ(item<oglui::combo>(artnet::interfaces_combo)->get_item_count(), 3);
  EXPECT_EQ(item<oglui::combo>(artnet::interfaces_combo)->get_item(1)->name, "Stage Net : 10.9.0.4");

  // The viewer toggle shows and hides the grid's container.
  show_viewer();
  EXPECT_TRUE(item<oglui::container>(artnet::viewer_box)->is_visible());
  toggle(artnet::viewer_toggle, false);
  EXPECT_FALSE(item<oglui::container>(artnet::viewer_box)->is_visible());
}

TEST_F(artnet_page, the_viewer_shows_the_previewed_universe_and_rewrites_only_changed_cells) {
  // Fed directly to the parser, with no socket bound. It arrives before the viewer is shown, so
  // the values must be kept until the grid is built.
  node->analyze_packet(art_dmx(0, {{1, 200}, {511, 17}}), "127.0.0.2");
  show_viewer();
  if (HasFatalFailure()) return;
  // These pointers are used after later refreshes, which works because the grid is built once and
  // its labels are rewritten in place.
  std::vector<oglui::label*> grid = cells();
  ASSERT_EQ(grid.size(), 512u);
  // Tooltips count from 1 while the index and the datagram count from 0, so grid[511] is "c :
  // 512".
  EXPECT_EQ(grid[0]->get_tooltip(), "c : 1");
  EXPECT_EQ(grid[511]->get_tooltip(), "c : 512");
  EXPECT_EQ(grid[0]->get_label(), "0");
  EXPECT_EQ(grid[1]->get_label(), "200");
  EXPECT_EQ(grid[511]->get_label(), "17");
  // Row headings carry the zero-based first channel of 16 cells: 32 rows of 16 make 512, and the
  // last starts at 31 * 16 = 496. The plus sign tells "16+" apart from the column heading "16".
  const auto rows = labelled([](const std::string& l) { return !l.empty() && l.back() == '+'; });
  ASSERT_EQ(rows.size(), 32u);
  EXPECT_EQ(rows.front()->get_label(), "0+");
  EXPECT_EQ(rows[1]->get_label(), "16+");
  EXPECT_EQ(rows.back()->get_label(), "496+");
  EXPECT_TRUE(has_label("16")) << "the header row";

  // A cell whose channel did not change is left as it is.
  grid[0]->set_label("x");
  // A datagram replaces the whole universe, so channels 1 and 511 are repeated; left out, they
  // would drop to 0 and count as changes. Channel 5 is the one that differs.
  node->analyze_packet(art_dmx(0, {{1, 200}, {5, 7}, {511, 17}}), "127.0.0.2");
  node->update_ui();
  EXPECT_EQ(grid[5]->get_label(), "7");
  EXPECT_EQ(grid[0]->get_label(), "x") << "an unchanged channel was rewritten";
  EXPECT_EQ(cells().size(), 512u) << "the grid is built once";

  // Another universe previewed: every cell shows it.
  node->analyze_packet(art_dmx(3, {{0, 9}}), "127.0.0.2");
  node->set_preview_universe(3);
  node->update_ui();
  EXPECT_EQ(grid[0]->get_label(), "9");
  EXPECT_EQ(grid[1]->get_label(), "0");
  EXPECT_EQ(grid[5]->get_label(), "0");
  // Beyond the last universe the viewer shows universe 0.
  node->set_preview_universe(32768);
  node->update_ui();
  EXPECT_EQ(grid[1]->get_label(), "200");
  EXPECT_EQ(grid[5]->get_label(), "7");
}

}  // namespace
}  // namespace oxel::io
