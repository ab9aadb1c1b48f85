// The fixtures' property panels: what their controls show, what their
// events store, and how two fixtures of one kind share ids.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/artnet.h"
#include "oxel/io/dmx/artnet_fixture.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/dmx_fixture.h"
#include "tests/support/expect_assertions.h"

namespace oxel::io {
namespace {

namespace oglui = oxel::oglui;
using dmx::artnet_fixture;
using dmx::fixture_control;

// Control ids are this number plus the control's offset, so offset 17 becomes id 4217. The panels
// carry the bare number as their own id.
constexpr int base = 4200;

// Only the id and the value are filled in. Template panels hold one control id several times, so
// their tests must also set string_id before they send this event.
oglui::event slider_event(int offset, double value) {
  oglui::event e(0, base + offset);
  e.d_value = value;
  return e;
}

// The value is the chosen entry's id, not its position in the list: on the Barco's power combo the
// id 128 selects "Lamp Off".
oglui::event combo_event(int offset, int entry_id) {
  oglui::event e(0, base + offset);
  e.i_value = entry_id;
  return e;
}

// Pan travels in a_data and tilt in b_data. Offset 4 is fixed here because each kind sent this
// event has its pan and tilt control there.
oglui::event pan_tilt_event(double x, double y) {
  oglui::event e(0, base + 4);
  e.a_data = x;
  e.b_data = y;
  return e;
}

// Fixtures turn an event's id into an offset through the static oglui_base_id_, which all of them
// share. A test that changes it in the middle has to put it back before it sends further events or
// refreshes by id.
class fixture_panels : public oglui::test::oglui_fixture {
 protected:
  void SetUp() override {
    oglui_fixture::SetUp();
    artnet_fixture::oglui_base_id_ = base;
    // Controls are built 22 narrower than their container, which gives the round 200 that the
    // width checks expect.
    panel.set_size(222, 400);
  }
  void TearDown() override {
    // A negative number means that no base id is set. Leaving 4200 behind would let a later test
    // find or accept controls by a base it never chose.
    artnet_fixture::oglui_base_id_ = -999999999;
    oglui_fixture::TearDown();
  }
  // This panel is never added to the ui, so a refresh that gets no widget can't find it. Tests
  // that need that lookup create a widget of their own and add it.
  oglui::widget panel{"Fixture", base, true, false, true};
};

TEST_F(fixture_panels, blizzard_intensity_runs_0_to_100_over_0_to_255) {
  dmx::blizzard f(1, "BLZ 1");
  f.build_oglui(&panel);
  ASSERT_EQ(panel.get_item_count(), 6);
  auto* intensity = oglui::find_typed_item<oglui::slider>(&panel, base + 17, oglui::type_slider);
  ASSERT_NE(intensity, nullptr);
  EXPECT_EQ(intensity->get_width(), 200) << "container width - 22";
  struct row {
    double moved_to;
    int stored;
  };
  // The conversion cuts the fraction off: 50 * 255 / 100 is 127.5 and 127 is stored. Rounding up
  // would give 128.
  for (const row& r : {row{50.0, 127}, row{100.0, 255}, row{0.0, 0}}) {
    EXPECT_TRUE(f.on_oglui_event(slider_event(17, r.moved_to)));
    EXPECT_EQ(f.intensity, r.stored) << r.moved_to;
  }
  f.intensity = 255;
  f.update_oglui(&panel);
  EXPECT_DOUBLE_EQ(intensity->get_value(), 100.0);
  // The way back keeps its fraction: 128 * 100 / 255 is about 50.196. Moving the slider to 50 and
  // refreshing would therefore show about 49.8, from the stored 127.
  f.intensity = 128;
  f.update_oglui(&panel);
  EXPECT_NEAR(intensity->get_value(), 50.196, 0.001);

  // Without its widget the refresh does nothing; the miss is reported only
  // while there is a base id to find the widget by.
  artnet_fixture::oglui_base_id_ = -999999999;
  f.update_oglui(nullptr);
  artnet_fixture::oglui_base_id_ = base;
  const test::expect_assertions expected;
  // The counter is compared as a difference, so assertions reported earlier don't matter.
  const std::uint64_t asserted = reported_assertion_count();
  // The intensity is changed first so that a refresh that did reach the slider would be noticed:
  // it would drop from 50.196 to 0.
  f.intensity = 0;
  f.update_oglui(nullptr);
  EXPECT_EQ(reported_assertion_count(), asserted + 1);
  EXPECT_NEAR(intensity->get_value(), 50.196, 0.001);
}

TEST_F(fixture_panels, the_yoke_takes_a_power_choice_only_while_idle) {
  dmx::zap_yoke f(1, "ZAP 1");
  f.build_oglui(&panel);
  EXPECT_TRUE(f.on_oglui_event(combo_event(9, 1)));
  EXPECT_EQ(f.zap_command, 1);
  EXPECT_EQ(f.command_step, 1) << "Lamp On starts the sequence";
  // The return value says that the offset belongs to the fixture, not that anything was stored.
  // With command_step already at 1 the choice is dropped and the event still counts as handled.
  EXPECT_TRUE(f.on_oglui_event(combo_event(9, 2))) << "still handled";
  EXPECT_EQ(f.zap_command, 1) << "Lamp Off while running changes nothing";
  EXPECT_EQ(f.command_step, 1);

  dmx::zap_yoke idle(2, "ZAP 2");
  // Starting from 5 makes the stored 0 visible. A new yoke is idle, so the choice is taken, but
  // entry 0 leaves command_step where it was.
  idle.zap_command = 5;
  EXPECT_TRUE(idle.on_oglui_event(combo_event(9, 0)));
  EXPECT_EQ(idle.zap_command, 0);
  EXPECT_EQ(idle.command_step, dmx::zap_yoke::idle_step) << "Control starts nothing";
}

TEST_F(fixture_panels, each_kind_stores_pan_tilt_and_refuses_offsets_outside_its_table) {
  // Exactly one of the two pointers is set in a row, and the pan and tilt checks read through
  // whichever it is.
  struct row {
    std::unique_ptr<dmx::sixteen_bit_pan_tilt_fixture> sixteen;
    std::unique_ptr<dmx::zap_yoke> yoke;
    // An offset this kind must refuse even though another kind may use it: 6 is the Barco's zoom
    // and 17 the Blizzard's intensity, yet the Blizzard refuses 6 and the yoke refuses 17.
    int foreign_offset;
    int item_count;
  };
  row rows[3];
  rows[0] = {std::make_unique<dmx::barco_dml_1200>(1), nullptr, 15, 11};
  rows[1] = {std::make_unique<dmx::blizzard>(2), nullptr, 6, 6};
  rows[2] = {nullptr, std::make_unique<dmx::zap_yoke>(3), 17, 10};
  for (row& r : rows) {
    // The cast gives both branches of the conditional one type; the two pointer types would
    // otherwise have to convert to each other.
    artnet_fixture* f = r.sixteen ? static_cast<artnet_fixture*>(r.sixteen.get()) : r.yoke.get();
    SCOPED_TRACE(f->get_type_string());
    // The same panel is built anew for each row. The count then matches this kind alone, 6 after
    // the Barco's 11 and not 17, so a build replaces the items of the one before.
    f->build_oglui(&panel);
    EXPECT_EQ(panel.get_item_count(), r.item_count);
    EXPECT_TRUE(f->on_oglui_event(pan_tilt_event(65535.0, 0.0)));
    // Reads the field at each call, so the same lambda can check the value again after the refused
    // event.
    const auto pan = [&] { return r.sixteen ? r.sixteen->pan : r.yoke->pan; };
    EXPECT_EQ(pan(), 65535);
    EXPECT_EQ(r.sixteen ? r.sixteen->tilt : r.yoke->tilt, 0);
    // Offset 3 is the universe slider, and its value lands on break 1.
    EXPECT_TRUE(f->on_oglui_event(slider_event(3, 7.0)));
    EXPECT_EQ(f->get_universe(1), 7);
    f->update_oglui(&panel);
    auto* pt = oglui::find_typed_item<oglui::slider_2d>(&panel, base + 4, oglui::type_slider_2d);
    ASSERT_NE(pt, nullptr);
    EXPECT_EQ(pt->get_value(), oglui::vector2d(65535, 0));
    EXPECT_FALSE(f->on_oglui_event(slider_event(r.foreign_offset, 1.0)));

    {
      const test::expect_assertions expected;
      const std::uint64_t asserted = reported_assertion_count();
      // Without a base id the event's 4204 can't be turned into an offset, so the fixture must
      // refuse it before it stores 1.0.
      artnet_fixture::oglui_base_id_ = -999999999;
      EXPECT_FALSE(f->on_oglui_event(pan_tilt_event(1.0, 1.0)));
      EXPECT_EQ(reported_assertion_count(), asserted + 1) << "a negative base id is reported";
    }
    EXPECT_EQ(pan(), 65535) << "and nothing is stored";
    // The next row builds its panel and sends its events by this base id.
    artnet_fixture::oglui_base_id_ = base;
  }
}

TEST_F(fixture_panels, the_barco_controls_store_their_values) {
  dmx::barco_dml_1200 f(1);
  f.build_oglui(&panel);
  // The member pointer lets one loop check six different fields; entry_id is both what is sent and
  // what the field must hold afterwards.
  struct row {
    int offset;
    int entry_id;
    std::uint8_t dmx::barco_dml_1200::*field;
  };
  for (const row& r : {row{10, 32, &dmx::barco_dml_1200::mode}, row{11, 64, &dmx::barco_dml_1200::source},
                       row{12, 96, &dmx::barco_dml_1200::orientation}, row{13, 0, &dmx::barco_dml_1200::shutter},
                       row{14, 128, &dmx::barco_dml_1200::power}, row{6, 200, &dmx::barco_dml_1200::zoom}}) {
    // Zoom is the one slider among these rows. It is sent as 200.7 and must be stored as 200, so
    // its fraction is cut off; the combos send their entry id as it is.
    const oglui::event e = r.offset == 6 ? slider_event(r.offset, r.entry_id + 0.7) : combo_event(r.offset, r.entry_id);
    EXPECT_TRUE(f.on_oglui_event(e));
    EXPECT_EQ(f.*r.field, r.entry_id) << r.offset;
  }
  f.update_oglui(&panel);
  auto* power = oglui::find_typed_item<oglui::combo>(&panel, base + 14, oglui::type_combo);
  ASSERT_NE(power, nullptr);
  // The refresh selects the entry by the stored number: power holds 128 from the loop, and that is
  // this entry's id.
  EXPECT_EQ(power->get_selected_name(), "Lamp Off");
}

// Two fixtures of one kind in the node: the same control ids, each widget
// told apart by its string id, and a change reaches only its own fixture.
TEST_F(fixture_panels, two_fixtures_of_a_kind_share_ids_and_keep_their_own_values) {
  artnet node;
  auto& manager = node.get_fixture_manager();
  test::add_fixture(manager, dmx::barco_dml_1200(11, "A"));
  test::add_fixture(manager, dmx::barco_dml_1200(12, "B"));
  auto* first = new oglui::widget("A", base, true, false, true);
  auto* second = new oglui::widget("B", base, true, false, true);
  // Both widgets have the id 4200, so the id alone can't tell them apart in the ui. Building
  // through the node also gives each widget its fixture's id as string id, here "11" and "12".
  oglui::test::ui().add_container(first);
  oglui::test::ui().add_container(second);
  node.build_fixture_oglui(11, first);
  node.build_fixture_oglui(12, second);
  EXPECT_NE(first->find_item(base + 6, oglui::type_slider), nullptr);
  EXPECT_NE(second->find_item(base + 6, oglui::type_slider), nullptr);

  // The control id 4206 is the same in both panels; only the string id says whose slider moved.
  oglui::event e = slider_event(6, 10.0);
  e.string_id = "11";
  EXPECT_TRUE(node.on_fixture_oglui_event(11, base, e, false));
  EXPECT_EQ(static_cast<dmx::barco_dml_1200*>(manager.find_fixture(11))->zoom, 10);
  // 128 is the zoom this fixture was created with, so the event for fixture 11 has not reached it.
  EXPECT_EQ(static_cast<dmx::barco_dml_1200*>(manager.find_fixture(12))->zoom, 128);

  // Refreshed without a widget, each fixture finds its own by its id.
  artnet_fixture::oglui_base_id_ = base;
  manager.find_fixture(11)->update_oglui(nullptr);
  manager.find_fixture(12)->update_oglui(nullptr);
  EXPECT_EQ(oglui::find_typed_item<oglui::slider>(first, base + 6, oglui::type_slider)->get_value(), 10.0);
  EXPECT_EQ(oglui::find_typed_item<oglui::slider>(second, base + 6, oglui::type_slider)->get_value(), 128.0);

  // The scene's view refreshes its own container, numbered from its id.
  static_cast<dmx::barco_dml_1200*>(manager.find_fixture(12))->zoom = 77;
  // With no shared base id set, the node has to take the base from the container's own id for the
  // length of the call, and then put the old value back.
  artnet_fixture::oglui_base_id_ = -999999999;
  node.update_fixture_oglui(12, second);
  EXPECT_EQ(oglui::find_typed_item<oglui::slider>(second, base + 6, oglui::type_slider)->get_value(), 77.0);
  EXPECT_EQ(artnet_fixture::oglui_base_id_, -999999999);
}


// The camera's panel: its controls in their order with the camera's ranges.
TEST_F(fixture_panels, the_camera_panel_lists_its_controls_in_order) {
  dmx::panasonic_camera camera(5, "PAN 6", "127.0.0.1", 8080);
  // Pan and position mode are set before the build, so the checks below prove that a build already
  // shows the camera's state without a refresh.
  camera.set_pan(10.0);
  camera.set_position_mode(2);
  camera.build_oglui(&panel);
  // -1 for the separator lines.
  const std::vector<int> offsets = {2, 3, -1, 4, 5, -1, 8, 6, 9, 7, 10, 11, 12, 13, 14};
  // The size has to match before the loop, which reads the panel by index. The list is in display
  // order and not in id order: 8 stands before 6, and 9 before 7.
  ASSERT_EQ(panel.get_item_count(), static_cast<int>(offsets.size()));
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    const oglui::item* it = panel.get_item_at_index(static_cast<int>(i));
    if (offsets[i] < 0) {
      EXPECT_EQ(it->get_type(), oglui::type_line) << i;
    } else {
      EXPECT_EQ(it->get_id(), base + offsets[i]) << i;
      EXPECT_EQ(it->get_width(), 200) << "container width - 22: " << it->get_label();
    }
  }
  auto* address = oglui::find_typed_item<oglui::label>(&panel, base + 2, oglui::type_label);
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(address->get_label(), "127.0.0.1");
  auto* pan_tilt = oglui::find_typed_item<oglui::slider_2d>(&panel, base + 4, oglui::type_slider_2d);
  ASSERT_NE(pan_tilt, nullptr);
  EXPECT_EQ(pan_tilt->get_min_value(), oglui::vector2d(-175, -120));
  EXPECT_EQ(pan_tilt->get_max_value(), oglui::vector2d(175, 120));
  // Pan is the 10 set above; tilt was never set and shows 0.
  EXPECT_EQ(pan_tilt->get_value(), oglui::vector2d(10, 0));
  EXPECT_EQ(pan_tilt->get_height(), 30);
  auto* mode = oglui::find_typed_item<oglui::combo>(&panel, base + 8, oglui::type_combo);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->get_item_count(), 3);
  // Entry id 2 is the position mode set above, found here by its name.
  EXPECT_EQ(mode->get_selected_name(), "Relative Mode");
  // The combo must be as tall as a slider, so that the rows line up.
  EXPECT_EQ(mode->get_height(), panel.find_item(base + 7, oglui::type_slider)->get_height());
  struct range {
    int offset;
    double min_value, max_value, value;
  };
  // The port 8080 comes from the constructor; the other plain numbers are what a new camera starts
  // with. Focus and iris are compared with the camera's own getters, so their starting values are
  // not fixed here.
  for (const range& r : {range{3, 0, 65535, 8080}, range{5, 0, 1, 0.5}, range{6, 1, 10, 1.2}, range{9, 0.1, 2, 0.4},
                         range{7, 0, 2, 0}, range{10, 0, 1, camera.get_focus()}, range{13, 0, 1, camera.get_iris()}}) {
    auto* s = oglui::find_typed_item<oglui::slider>(&panel, base + r.offset, oglui::type_slider);
    ASSERT_NE(s, nullptr) << r.offset;
    EXPECT_EQ(s->get_min_value(), r.min_value) << r.offset;
    EXPECT_EQ(s->get_max_value(), r.max_value) << r.offset;
    EXPECT_DOUBLE_EQ(s->get_value(), r.value) << r.offset;
  }
}

// Every control goes through its setter: the settings of the camera queue
// their commands, the others only store; a refresh shows what was stored.
TEST_F(fixture_panels, the_camera_panel_sets_through_the_setters_and_shows_the_settings) {
  dmx::panasonic_camera camera(5, "PAN 6", "127.0.0.1", 80);
  camera.build_oglui(&panel);
  oglui::event address(0, base + 2);
  address.s_value = "127.0.0.2";
  EXPECT_TRUE(camera.on_oglui_event(address));
  EXPECT_EQ(camera.get_address(), "127.0.0.2");
  // The port is a whole number, so the fraction of the slider's value is cut off: 8080.9 gives
  // 8080.
  EXPECT_TRUE(camera.on_oglui_event(slider_event(3, 8080.9)));
  EXPECT_EQ(camera.get_port(), 8080);
  // Both values lie on the edge of their ranges and must be stored unchanged.
  EXPECT_TRUE(camera.on_oglui_event(pan_tilt_event(175.0, -120.0)));
  EXPECT_EQ(camera.get_pan(), 175.0);
  EXPECT_EQ(camera.get_tilt(), -120.0);
  EXPECT_TRUE(camera.on_oglui_event(combo_event(8, 2)));
  EXPECT_EQ(camera.get_position_mode(), 2);
  // One slider move: the value sent, the getter that must return it, and the commands that this
  // move alone adds to the queue, in order.
  struct row {
    int offset;
    double value;
    double (dmx::panasonic_camera::*read)() const;
    std::vector<int> queued;
  };
  using camera_t = dmx::panasonic_camera;
  // The rows run in turn on one camera. Focus at 0.0 switches auto focus on and at 0.3 switches it
  // off, and the switch is queued ahead of the focus command each time. Iris at 0.0 does the same
  // with auto iris.
  const row rows[] = {
      {5, 0.25, &camera_t::get_zoom, {}},
      {6, 3.5, &camera_t::get_speed, {}},
      {7, 1.5, &camera_t::get_extrapolation, {}},
      {9, 0.8, &camera_t::get_falloff, {}},
      {10, 0.0, &camera_t::get_focus, {camera_t::command_auto_focus_on, camera_t::command_focus}},
      {10, 0.3, &camera_t::get_focus, {camera_t::command_auto_focus_off, camera_t::command_focus}},
      {11, 0.6, &camera_t::get_exposure, {camera_t::command_exposure}},
      {12, 0.7, &camera_t::get_gain, {camera_t::command_gain}},
      {13, 0.0, &camera_t::get_iris, {camera_t::command_auto_iris_on, camera_t::command_iris}},
  };
  for (const row& r : rows) {
    // The queue keeps growing over the rows, so only the part behind its earlier length belongs to
    // this move. That holds as long as nothing takes commands off in between; a shorter queue
    // would put the start of the range past its end.
    const std::vector<int> before = camera.get_control_queue();
    EXPECT_TRUE(camera.on_oglui_event(slider_event(r.offset, r.value))) << r.offset;
    EXPECT_DOUBLE_EQ((camera.*r.read)(), r.value) << r.offset;
    const std::vector<int> after = camera.get_control_queue();
    EXPECT_EQ(std::vector<int>(after.begin() + static_cast<std::ptrdiff_t>(before.size()), after.end()), r.queued)
        << r.offset;
  }
  // A toggle's new state goes in through the event's third constructor argument and not through
  // one of its value fields.
  oglui::event ir(0, base + 14, true);
  EXPECT_TRUE(camera.on_oglui_event(ir));
  EXPECT_TRUE(camera.get_ir_mode());
  EXPECT_EQ(camera.get_control_queue().back(), camera_t::command_ir_mode);
  // The camera's offsets run from 2 to 14, so 1 and 15 are the nearest ones on either side that it
  // must refuse.
  EXPECT_FALSE(camera.on_oglui_event(slider_event(1, 1.0))) << "not one of the camera's offsets";
  EXPECT_FALSE(camera.on_oglui_event(slider_event(15, 1.0)));

  camera.update_oglui(&panel);
  EXPECT_EQ(oglui::find_typed_item<oglui::label>(&panel, base + 2, oglui::type_label)->get_label(), "127.0.0.2");
  EXPECT_EQ(oglui::find_typed_item<oglui::slider_2d>(&panel, base + 4, oglui::type_slider_2d)->get_value(),
            oglui::vector2d(175, -120));
  EXPECT_EQ(oglui::find_typed_item<oglui::combo>(&panel, base + 8, oglui::type_combo)->get_selected_id(), 2);
  EXPECT_TRUE(oglui::find_typed_item<oglui::toggle>(&panel, base + 14, oglui::type_toggle)->get_value());
  // These are the last values the events above stored. The panel was built before them, so
  // matching sliders prove that the refresh copied them over.
  for (const auto& [offset, value] : {std::pair{3, 8080.0}, std::pair{5, 0.25}, std::pair{6, 3.5}, std::pair{7, 1.5},
                                      std::pair{9, 0.8}, std::pair{11, 0.6}, std::pair{12, 0.7}, std::pair{13, 0.0}})
    EXPECT_DOUBLE_EQ(oglui::find_typed_item<oglui::slider>(&panel, base + offset, oglui::type_slider)->get_value(),
                     value)
        << offset;

  {
    const test::expect_assertions expected;
    artnet_fixture::oglui_base_id_ = -999999999;
    EXPECT_FALSE(camera.on_oglui_event(pan_tilt_event(1.0, 1.0)));
    artnet_fixture::oglui_base_id_ = base;
  }
  EXPECT_EQ(camera.get_pan(), 175.0) << "nothing stored without a base id";
}


// The template fixture's panel: break sections, the properties and one row
// per control, items told apart by "fixture break channel" string ids.
class template_panels : public fixture_panels {
 protected:
  // The sections under the controls widget (the panel's second item).
  std::vector<oglui::item*> sections() {
    // A missing or unexpected second item gives an empty list, so a test fails on the number of
    // sections and never follows a null pointer.
    auto* holder = oglui::as_container(panel.get_item_at_index(1));
    return holder != nullptr ? holder->get_items() : std::vector<oglui::item*>{};
  }
  // The id alone is not unique here: 4205 exists once for each break, and "7 8 -1" picks the one
  // of break 8. The result is null when nothing matches or when the item is of another class.
  template <typename T>
  T* item(int offset, const std::string& string_id, int type) {
    return dynamic_cast<T*>(panel.find_item_by_string_id(base + offset, string_id, type));
  }
  static oglui::event text_event(int offset, const std::string& string_id, const std::string& text) {
    oglui::event e(0, base + offset);
    e.string_id = string_id;
    e.s_value = text;
    return e;
  }
  static oglui::event toggle_event(int offset, const std::string& string_id, bool state) {
    oglui::event e(0, base + offset, state);
    e.string_id = string_id;
    return e;
  }
};

TEST_F(template_panels, string_ids_name_a_fixture_break_and_channel) {
  artnet_fixture f(7);
  // A channel of -1 names the break itself, for its settings; a control's row carries its real
  // channel.
  EXPECT_EQ(f.make_string_id(2, -1), "7 2 -1");
  EXPECT_EQ(f.make_string_id(1, 24), "7 1 24");
  int b = 0;
  int channel = 0;
  EXPECT_TRUE(artnet_fixture::parse_string_id("9 3 40", b, channel));
  EXPECT_EQ(b, 3);
  EXPECT_EQ(channel, 40);
  // A text with too few numbers is refused, and the break read before stays as it was.
  EXPECT_FALSE(artnet_fixture::parse_string_id("9", b, channel));
  EXPECT_EQ(b, 3) << "unchanged by a text that is no string id";
}

TEST_F(template_panels, break_sections_show_up_to_the_last_control_break) {
  struct row {
    std::vector<int> control_breaks;
    int visible_sections;
    bool descriptors;
  };
  // The highest break in use decides, not how many are used: controls in breaks 1 and 3 show three
  // sections, the empty second one included.
  for (const row& r : {row{{}, 0, false}, row{{1, 1}, 1, true}, row{{1, 3}, 3, true}}) {
    artnet_fixture f(7);
    int channel = 0;
    for (int b : r.control_breaks) {
      fixture_control c;
      c.control_type = channel == 0 ? dmx::pan_control_type : 1;
      // Each control gets a channel of its own, counted across the breaks.
      c.dmx_channel = channel++;
      c.break_group_value_ = b;
      f.fixture_template.set_control(c);
    }
    f.build_oglui(&panel);
    const std::vector<oglui::item*> s = sections();
    // All eight break sections are built every time and only hidden when not needed. "Descriptors"
    // is added behind them once the template has a control.
    ASSERT_EQ(s.size(), r.descriptors ? 9u : 8u) << r.visible_sections;
    EXPECT_EQ(s[0]->get_label(), "Controls");
    EXPECT_EQ(s[7]->get_label(), "Controls Break 8");
    // Sections count from 0 and breaks from 1, so section 2 is break 3.
    for (int b = 0; b < 8; ++b) EXPECT_EQ(s[b]->is_visible(), b < r.visible_sections) << "break " << b + 1;
    if (r.descriptors) {
      EXPECT_EQ(s[8]->get_label(), "Descriptors");
    }
  }
}

TEST_F(template_panels, break_settings_edit_the_break_their_string_id_names) {
  artnet_fixture f(7);
  fixture_control c;
  // A single control in the last break makes all eight sections needed.
  c.break_group_value_ = 8;
  f.fixture_template.set_control(c);
  f.build_oglui(&panel);
  ASSERT_NE((item<oglui::combo>(5, "7 8 -1", oglui::type_combo)), nullptr);
  EXPECT_EQ((item<oglui::combo>(5, "7 8 -1", oglui::type_combo))->get_item_count(), 3) << "no input & output";
  EXPECT_EQ((item<oglui::combo>(5, "7 1 -1", oglui::type_combo))->get_item_count(), 4);

  // The text field counts channels from 1 and the stored offset from 0: "25" is stored as 24, and
  // the refresh below shows 25 again.
  EXPECT_TRUE(f.on_oglui_event(text_event(2, "7 8 -1", "25")));
  EXPECT_EQ(f.get_dmx_channel_offset(8), 24);
  EXPECT_EQ(f.get_dmx_channel_offset(1), 0);
  oglui::event universe = slider_event(1, 12.0);
  universe.string_id = "7 8 -1";
  EXPECT_TRUE(f.on_oglui_event(universe));
  f.update_oglui(&panel);
  EXPECT_EQ((item<oglui::label>(2, "7 8 -1", oglui::type_label))->get_label(), "25");
  EXPECT_EQ((item<oglui::slider>(1, "7 8 -1", oglui::type_slider))->get_value(), 12.0);
  // Break 1 keeps its own universe, although its slider has the same id as the one that was moved.
  EXPECT_EQ((item<oglui::slider>(1, "7 1 -1", oglui::type_slider))->get_value(), 0.0);
}

TEST_F(template_panels, control_rows_take_their_type_and_the_invert_option) {
  artnet_fixture f(7);
  // Every control starts at 3 with a maximum of 1000, so the 640 sent to the zoom row below stays
  // within its range.
  const auto add = [&](std::int32_t type, int channel, const std::string& name) {
    fixture_control c;
    c.control_type = type;
    c.dmx_channel = channel;
    c.name = name;
    c.value = 3.0;
    c.max_value = 1000.0;
    f.fixture_template.set_control(c);
  };
  add(19, 0, "Ostrel ID");
  add(dmx::zoom_control_type, 2, "Zoom");
  // A control of type 0 gets an editable text field in its row, the other two get sliders.
  add(0, 4, "Manual");
  f.build_oglui(&panel);
  // A row's offset is 50 plus its channel, so channel 2 is found at 52 and channel 4 at 54.
  auto* ostrel = item<oglui::slider>(50, "7 1 0", oglui::type_slider);
  auto* zoom = item<oglui::slider>(52, "7 1 2", oglui::type_slider);
  ASSERT_NE(ostrel, nullptr);
  ASSERT_NE(zoom, nullptr);
  EXPECT_EQ(ostrel->get_precision(), 0);
  EXPECT_EQ(zoom->get_precision(), 2);

  // A text that is no number is still handled and replaces the 3.0 that was there.
  EXPECT_TRUE(f.on_oglui_event(text_event(54, "7 1 4", "abc")));
  EXPECT_EQ(f.find_control(4)->value, 0.0) << "no number gives 0";
  EXPECT_TRUE(f.on_oglui_event(text_event(54, "7 1 4", "2.5")));
  EXPECT_EQ(f.find_control(4)->value, 2.5);
  oglui::event moved = slider_event(52, 640.0);
  moved.string_id = "7 1 2";
  EXPECT_TRUE(f.on_oglui_event(moved));
  EXPECT_EQ(f.find_control(2)->value, 640.0);
  // Offset 60 would be the row of channel 10, which the template doesn't have, so the event is
  // refused.
  EXPECT_FALSE(f.on_oglui_event(text_event(60, "7 1 10", "1"))) << "no control on channel 10";

  f.update_oglui(&panel);
  const int wide = zoom->get_width();
  EXPECT_EQ(wide, 200) << "as wide as the panel's universe slider";
  // Offset 11 with channel -1 turns the invert option on for the break; offset 12 with a real
  // channel inverts that one control.
  EXPECT_TRUE(f.on_oglui_event(toggle_event(11, "7 1 -1", true)));
  EXPECT_TRUE(f.on_oglui_event(toggle_event(12, "7 1 2", true)));
  f.update_oglui(&panel);
  // The slider gives up 16 of its 200, leaving 184, while the invert toggles are shown.
  EXPECT_EQ(zoom->get_width(), wide - 16);
  // Inverting leaves the stored value and the slider alone.
  EXPECT_EQ(zoom->get_value(), 640.0);
  for (const char* sid : {"7 1 0", "7 1 2", "7 1 4"}) {
    auto* invert = item<oglui::toggle>(12, sid, oglui::type_toggle);
    ASSERT_NE(invert, nullptr) << sid;
    EXPECT_TRUE(invert->is_visible()) << sid;
  }
  EXPECT_TRUE(f.find_control(2)->is_inverted);
  EXPECT_TRUE((item<oglui::toggle>(12, "7 1 2", oglui::type_toggle))->get_value());
}

// The panels refresh at every node update: a text being typed into one of
// their fields stays as typed until it is committed.
TEST_F(template_panels, a_refresh_leaves_the_text_being_typed_in_a_field) {
  artnet_fixture f(7);
  fixture_control manual;
  manual.control_type = 0;
  manual.dmx_channel = 4;
  manual.name = "Manual";
  manual.value = 3.0;
  f.fixture_template.set_control(manual);
  dmx::panasonic_camera camera(5, "PAN 6", "192.168.0.10", 80);
  // An empty string id marks the camera's address field, which is looked up by its id alone.
  struct row {
    artnet_fixture* fixture;
    int offset;
    std::string string_id;
  };
  for (const row& r : {row{&f, 2, "7 1 -1"}, row{&f, 54, "7 1 4"}, row{&camera, 2, ""}}) {
    SCOPED_TRACE(r.offset);
    r.fixture->build_oglui(&panel);
    auto* field = r.string_id.empty() ? oglui::find_typed_item<oglui::label>(&panel, base + r.offset, oglui::type_label)
                                      : item<oglui::label>(r.offset, r.string_id, oglui::type_label);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->is_editable());
    // Kept from before the typing, because this is the text that has to come back at the end.
    const std::string stored = field->get_label();
    field->set_edit_mode(true);
    // The label then reads "12" alone, so the typed text takes the place of what was shown and is
    // not added to it.
    field->insert_text("12");
    r.fixture->update_oglui(&panel);
    EXPECT_EQ(field->get_label(), "12") << "was " << stored;
    // Leaving edit mode this way sends the fixture no event, so nothing was stored and the next
    // refresh may write to the field again.
    field->set_edit_mode(false);
    r.fixture->update_oglui(&panel);
    EXPECT_EQ(field->get_label(), stored) << "without the committed text's event the stored value shows again";
  }
}

TEST_F(template_panels, lock_keeps_fix_id_disabled) {
  artnet_fixture f(7);
  auto* shown = new oglui::widget("Fixture", base, true, false, true);
  // The lock's event carries no widget and no refresh follows it, so the fixture has to find its
  // panel in the ui to switch the slider at once.
  oglui::test::ui().add_container(shown);
  f.build_oglui(shown);
  auto* fix = dynamic_cast<oglui::slider*>(shown->find_item_by_string_id(base + 8, "7 1 -1", oglui::type_slider));
  ASSERT_NE(fix, nullptr);
  EXPECT_FALSE(fix->is_enabled());
  EXPECT_TRUE(f.on_oglui_event(toggle_event(13, "7 1 -1", false)));
  EXPECT_TRUE(fix->is_enabled());
  EXPECT_TRUE(f.on_oglui_event(toggle_event(13, "7 1 -1", true)));
  EXPECT_FALSE(fix->is_enabled());
}

TEST_F(template_panels, the_tracked_light_shows_its_page_and_the_listed_numbers) {
  dmx::ml_ostid_fixture f(5);
  // A page holds 256 ids. Page 2 starts at 2 * 256 + 1 = 513 and ends at 768.
  f.uni_in_offset = 2;
  // Setting the page directly leaves the controls as they are until this call; the page event
  // further down renames them by itself.
  f.rebuild_controls();
  auto* shown = new oglui::widget("Fixture", base, true, false, true);
  oglui::test::ui().add_container(shown);
  f.build_oglui(shown);
  // The fixture builds its panel here without the node, so the test sets the string id by which a
  // refresh without a widget finds it.
  shown->set_string_id("5");
  auto* ids = oglui::find_typed_item<oglui::label>(shown, base + 9, oglui::type_label);
  ASSERT_NE(ids, nullptr);
  EXPECT_EQ(ids->get_label(), "IDS : 513-768");

  EXPECT_TRUE(f.on_oglui_event(text_event(10, "5", "513 600")));
  f.update_oglui(nullptr);
  // Each id takes two channels, so the row of index k sits on channel 2k. Id 600 is index 600 -
  // 513 = 87, which gives channel 174 and offset 224.
  const auto row_item = [&](int k) {
    return shown->find_item_by_string_id(base + 50 + 2 * k, f.make_string_id(1, 2 * k), oglui::type_slider);
  };
  ASSERT_NE(row_item(0), nullptr);
  EXPECT_TRUE(row_item(0)->is_visible());
  EXPECT_TRUE(row_item(87)->is_visible());
  // Index 1 is id 514, which the typed list leaves out.
  EXPECT_FALSE(row_item(1)->is_visible());

  oglui::event page = slider_event(6, 3.0);
  page.string_id = "5 1 -1";
  EXPECT_TRUE(f.on_oglui_event(page));
  EXPECT_EQ(f.find_control(0)->name, "Fixture ID 769");
  // Channel 510 is index 255, the last id of the page: 769 + 255 = 1024.
  EXPECT_EQ(f.find_control(510)->name, "Fixture ID 1024");
  f.set_control_value(*f.find_control(0), 0.0);
  f.visible_ids = "769";
  f.update_oglui(nullptr);
  EXPECT_EQ(ids->get_label(), "IDS : 769-1024");
  EXPECT_EQ(dynamic_cast<oglui::slider*>(row_item(0))->get_label(), "Fixture ID 769");
  // On page 3 this row stands for id 856, which is not in the list any more.
  EXPECT_FALSE(row_item(87)->is_visible());
}

}  // namespace
}  // namespace oxel::io
