// The joystick module's page of the I/O Manager and its record in the I/O
// file, with SDL virtual controllers attached.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/dx_input.h"
#include "oxel/timing/clock.h"
#include "tests/oxel/device/virtual_joysticks.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/fake_clock.h"

namespace {

namespace oglui = oxel::oglui;
using oxel::io::dx_input;

// A controller configuration that no attached controller has.
constexpr const char* absent_uid = "{00000000-0000-0000-0000-000000000001}";

std::string absent_record() {
  return std::string("<dx_input>\n<en> 1 </en>\n<sel> 9 </sel>\n<device_configuration>\n<dc> <dx_config>\n"
                     "<name>\nold stick\n</name>\n<uid> ") +
         absent_uid +
         " </uid>\n<sp_ax> 4 </sp_ax>\n<sp_ba> 2.5 </sp_ba>\n<sp_mu> 0.75 </sp_mu>\n<sg_id> 7 </sg_id>\n"
         "<on> 0 </on>\n</dx_config>\n </dc>\n</device_configuration>\n</dx_input>\n";
}

// Puts an empty page into the test user interface and a dx_input beside it. Tests read a record,
// build the page, then send events straight to the module and look at both its state and the
// page's items.
class dx_input_page : public oglui::test::oglui_fixture {
 protected:
  // The page's own id. Items on the page are found at this base plus an offset, so build_ui has to
  // take its base id from the page it is given.
  static constexpr int m = 10166000;
  void SetUp() override {
    oglui_fixture::SetUp();
    // From here on time moves only when a test advances the clock, which makes the axis values
    // after update() exact.
    oxel::timing::set_time_source(clock.function());
    page = new oglui::widget("DirectInput", m, true, false, true);
    oglui::test::ui().add_container(page);
  }
  void TearDown() override {
    oxel::singleton<oxel::mapping::mapping_manager>::destroy_instance();
    // The time source comes from the clock member, so it is cleared here, before the fixture
    // object and its clock are destroyed.
    oxel::timing::set_time_source(nullptr);
    oglui_fixture::TearDown();
  }
  // Looks an item up by id and type. The result is null when the item is of another class than T.
  template <class T>
  T* item(int id, int type) {
    return dynamic_cast<T*>(oglui::test::ui().get_item(id, type));
  }
  // Looked up anew on each call, so a test that sends events in between sees the table as it
  // stands now. There is a table only after build_ui.
  oglui::widget* table() { return item<oglui::widget>(m + dx_input::controller_table, oglui::type_widget); }
  // The cells of one row of the table (0 the header).
  std::vector<oglui::item*> row(int k) {
    // A row that does not exist makes at() throw, which fails the test; an entry that is no
    // container gives an empty list.
    auto* r = dynamic_cast<oglui::container*>(table()->get_items().at(static_cast<std::size_t>(k)));
    return r != nullptr ? r->get_items() : std::vector<oglui::item*>{};
  }
  // Sends one event to the module without a click. The offset says which control it is, the uid
  // says which configuration is meant (empty for the controls of the whole page), and set fills in
  // the value and any flag, such as network_event.
  void send(int offset, const std::string& uid, auto set) {
    oglui::event e;
    e.id = m + offset;
    e.string_id = uid;
    set(e);
    input.on_ui_event(e);
  }
  void read(const std::string& text) {
    std::istringstream in(text);
    input.read_xml(in);
  }

  oxel::test::fake_clock clock;
  oxel::test::virtual_joysticks pads;
  // Declared after the clock and the pads, so it is destroyed before them.
  dx_input input;
  oglui::widget* page = nullptr;
};

TEST_F(dx_input_page, the_table_has_its_header_and_one_row_per_configuration_in_uid_order) {
  ASSERT_TRUE(pads.attach("Flight stick"));
  // An item from before the build: if build_ui did not empty the page first, the count below would
  // be four.
  page->add_item(new oglui::label("left over", m + 50));
  read(absent_record());
  input.build_ui(page);
  // The cameras arrive after the page is built, so the combos already on it have to be filled
  // again, and the selection 9 from the record has to hold on to its camera.
  input.set_camera_list({7, 9}, {"front", "oculus rig"});
  EXPECT_EQ(input.get_base_id(), m);
  EXPECT_EQ(page->get_item_count(), 3) << "the page's former items are gone";
  EXPECT_TRUE(item<oglui::toggle>(m + 2, oglui::type_toggle)->get_value()) << "the record enabled it";
  auto* cameras = item<oglui::combo>(m + 4, oglui::type_combo);
  ASSERT_EQ(cameras->get_item_count(), 3);
  EXPECT_EQ(cameras->get_item(0)->name, "no selection");
  EXPECT_EQ(cameras->get_selected_id(), 9) << "the record's <sel>";
  ASSERT_EQ(input.get_controller_count(), 1u);
  const std::string pad_uid = input.get_controller_uids()[0];
  // The expected rows below rely on this order: the absent controller in row 1, the attached one
  // in row 2.
  ASSERT_LT(std::string(absent_uid), pad_uid) << "the rows come in uid order";

  ASSERT_EQ(table()->get_item_count(), 3) << "the header and two configurations";
  const std::vector<oglui::item*> header = row(0);
  const std::pair<const char*, int> cells[] = {{"Name", 220},       {"POV", 100},  {"Speed Axis", 100}, {"Speed Base", 100},
                                               {"Speed Multiplier", 100}, {"Status", 60}};
  // Stops the test on a wrong size, since the loop indexes cells by the header's position.
  ASSERT_EQ(header.size(), std::size(cells));
  for (std::size_t k = 0; k < header.size(); ++k) {
    EXPECT_EQ(header[k]->get_label(), cells[k].first);
    EXPECT_EQ(header[k]->get_size(), oglui::vector2i(cells[k].second, 20)) << cells[k].first;
    EXPECT_EQ(header[k]->get_style(), 15);
    EXPECT_NE(dynamic_cast<oglui::button*>(header[k]), nullptr);
  }
  struct row_case {
    std::string uid, name, status;
    int pov, speed_axis;
    double speed_base, speed_mult;
  };
  // The first row shows the record's values and "-" because its controller is not attached. The
  // second shows what a newly found controller gets: no camera, no speed axis, and 1 for both
  // speeds.
  const row_case rows[] = {{absent_uid, "old stick", "-", 7, 4, 2.5, 0.75}, {pad_uid, "Flight stick", "ok", -1, -1, 1, 1}};
  for (int k = 0; k < 2; ++k) {
    const row_case& r = rows[k];
    SCOPED_TRACE(r.name);
    const std::vector<oglui::item*> cell = row(k + 1);
    ASSERT_EQ(cell.size(), 6u);
    // Both rows use the same item ids, such as m + 7 for the name, so the uid in the string id is
    // what tells an event's row.
    for (oglui::item* c : cell) EXPECT_EQ(c->get_string_id(), r.uid) << c->get_id() - m;
    auto* name = dynamic_cast<oglui::label*>(cell[0]);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->get_label(), r.name);
    EXPECT_TRUE(name->is_editable());
    EXPECT_EQ(name->get_id(), m + 7);
    EXPECT_NE(name->get_contextual_menu(), nullptr) << "its \"Delete\" entry";
    auto* pov = dynamic_cast<oglui::combo*>(cell[1]);
    ASSERT_NE(pov, nullptr);
    EXPECT_EQ(pov->get_id(), m + 15);
    EXPECT_EQ(pov->get_item_count(), 3) << "\"none\" and the cameras";
    EXPECT_EQ(pov->get_selected_id(), r.pov);
    auto* axis = dynamic_cast<oglui::combo*>(cell[2]);
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->get_item_count(), 7) << "\"disabled\" and the six axes";
    EXPECT_EQ(axis->get_item(5)->name, "Joy Z axis");
    EXPECT_EQ(axis->get_selected_id(), r.speed_axis);
    EXPECT_DOUBLE_EQ(dynamic_cast<oglui::slider*>(cell[3])->get_value(), r.speed_base);
    EXPECT_DOUBLE_EQ(dynamic_cast<oglui::slider*>(cell[4])->get_value(), r.speed_mult);
    EXPECT_EQ(cell[5]->get_label(), r.status);
    EXPECT_EQ(cell[5]->get_size(), oglui::vector2i(60, 20));
  }
}

TEST_F(dx_input_page, row_events_change_their_configuration_and_a_deleted_one_leaves_the_plain_factor) {
  ASSERT_TRUE(pads.attach());
  input.build_ui(page);
  // Enabling is what opens the attached controller; its configuration then gives the table a
  // second row beside the header.
  send(dx_input::enable_toggle, "", [](oglui::event& e) { e.b_value = true; });
  ASSERT_EQ(input.get_controller_count(), 1u);
  const std::string uid = input.get_controller_uids()[0];
  EXPECT_EQ(table()->get_item_count(), 2);
  send(dx_input::name_label, uid, [](oglui::event& e) { e.s_value = "left hand"; });
  // Sent after a valid name, so that a refused empty name leaves "left hand" behind.
  send(dx_input::name_label, uid, [](oglui::event& e) { e.s_value = ""; });
  send(dx_input::speed_axis_combo, uid, [](oglui::event& e) { e.i_value = 5; });
  send(dx_input::speed_base_slider, uid, [](oglui::event& e) { e.d_value = 4.0; });
  send(dx_input::speed_multiplier_slider, uid, [](oglui::event& e) { e.d_value = 3.0; });
  send(dx_input::controlled_pov_combo, uid, [](oglui::event& e) { e.i_value = 12; });
  // No configuration has this uid. The event must neither create one nor touch the 4.0 set above.
  send(dx_input::speed_base_slider, absent_uid, [](oglui::event& e) { e.d_value = 9.0; });
  send(dx_input::control_mode_combo, "", [](oglui::event& e) { e.i_value = 12; });
  // Read only before the delete event below, which removes the entry this reference stands for.
  const oxel::io::dx_config& config = input.get_configurations().at(uid);
  EXPECT_EQ(config.name, "left hand") << "an empty name is refused";
  EXPECT_EQ(config.sp_ax, 5);
  EXPECT_EQ(config.sp_ba, 4.0);
  EXPECT_EQ(config.sp_mu, 3.0);
  EXPECT_EQ(config.sg_id, 12);
  EXPECT_EQ(input.get_configurations().size(), 1u) << "an unknown uid changes nothing";
  EXPECT_EQ(input.get_selection(), 12);

  // Deleted while its controller is connected: the row goes, and its axis
  // events take the plain factor 0.05 instead of 4 x 0.05.
  send(dx_input::delete_entry, uid, [](oglui::event&) {});
  EXPECT_TRUE(input.get_configurations().empty());
  EXPECT_EQ(table()->get_item_count(), 1) << "only the header";
  pads.set_axis(0, 1, 99);
  // The first update sees the moved axis, the clock then passes one second, and the second update
  // queues the event that is checked.
  input.update();
  clock.advance_ms(1000);
  input.update();
  const auto events = oxel::test::queued_joystick_events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(oxel::test::event_action(events.back()), 1);
  // This comes to 3.15. With the deleted configuration's base of 4 still in use it would be 12.6.
  EXPECT_NEAR(events.back().value, 99 * 0.05 * 63.0 / 99.0, 1e-9);

  // Network events change nothing; "enable" off releases the controllers.
  send(dx_input::enable_toggle, "", [](oglui::event& e) {
    e.b_value = false;
    // The same event without this flag follows, and there the controllers are released, so the
    // flag alone makes the difference.
    e.network_event = true;
  });
  EXPECT_EQ(input.get_controller_count(), 1u);
  send(dx_input::enable_toggle, "", [](oglui::event& e) { e.b_value = false; });
  EXPECT_EQ(input.get_controller_count(), 0u);
  // The event did not come from the toggle, yet the toggle on the page has to follow the new
  // state.
  EXPECT_FALSE(item<oglui::toggle>(m + 2, oglui::type_toggle)->get_value());
}

TEST_F(dx_input_page, the_record_has_its_golden_form_and_a_known_uid_is_replaced) {
  read(absent_record());
  const std::string golden =
      "<dx_input>\n<en> 1 </en>\n<sel> 9 </sel>\n<device_configuration>\n<dc> <dx_config>\n<name>\nold stick\n"
      "</name>\n<uid> {00000000-0000-0000-0000-000000000001} </uid>\n<sp_ax> 4 </sp_ax>\n<sp_ba> 2.5 </sp_ba>\n"
      "<sp_mu> 0.75 </sp_mu>\n<sg_id> 7 </sg_id>\n<on> 0 </on>\n</dx_config>\n </dc>\n</device_configuration>\n"
      "</dx_input>\n";
  std::ostringstream out;
  input.write_xml(out);
  // Compared as a whole text, so spaces, line ends and the order of the fields are part of the
  // file form.
  EXPECT_EQ(out.str(), golden);
  // The same uid again, its fields in another order and a new name: it replaces the first.
  read(std::string("<dx_input>\n<en> 0 </en>\n<device_configuration>\n<dc> <dx_config>\n<sp_ba> 3 </sp_ba>\n<uid> ") +
       absent_uid +
       " </uid>\n<name>\n\nnew name\n</name>\n</dx_config>\n </dc>\n<dc> <dx_config>\n<name>\nno uid\n</name>\n"
       "</dx_config>\n </dc>\n</device_configuration>\n</dx_input>\n");
  // The second entry of that record has a name but no uid, and the uid is the key of the map, so
  // the entry is dropped.
  ASSERT_EQ(input.get_configurations().size(), 1u) << "one replaced, and none without a uid";
  const oxel::io::dx_config& config = input.get_configurations().at(absent_uid);
  // The blank line before the name is skipped.
  EXPECT_EQ(config.name, "new name");
  EXPECT_EQ(config.sp_ba, 3.0);
  // The old entry had 4 and the new one has no <sp_ax>. A merge of the two would have kept the 4.
  EXPECT_EQ(config.sp_ax, -1) << "a fresh default, not the old one's";
  EXPECT_FALSE(input.are_controllers_enabled());
  // Another section is left where it stands.
  std::istringstream other("<oculus>\n<en> 1 </en>\n</oculus>\n");
  // The reader has to put the stream back to where it was, so that the section's own reader still
  // finds the opening tag.
  input.read_xml(other);
  std::string token;
  other >> token;
  EXPECT_EQ(token, "<oculus>");
  // The second record had no <sel> and the foreign section was not read, so the 9 of the first
  // record still stands.
  EXPECT_EQ(input.get_selection(), 9);
}

}  // namespace
