// The editor's stage-automation and device panels: the receiver's panel,
// the primitive's automation records with the live axis data, and the
// Device Control panel with its fixture link and target tracking.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/gl/splines/editor/curve_editor_interface_impl.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/io/artnet.h"
#include "oxel/log_level.h"
#include "oxel/sg/automation.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/morvane_primitive.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/stage_automation_plugins.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/oxel/sg/editor_test_helpers.h"
#include "tests/support/dmx_fixture.h"
#include "tests/support/free_ports.h"
#include "tests/support/log_capture.h"

namespace oxel::sg {
namespace {

using oglui::test::ui;
using oxel::sg::editor_helpers::base;

// Drives the editor through its events and reads the widgets back. Numbers passed to item(),
// send() and label_text() are offsets from the id base the panels are built with. Widgets show new
// state only after update_oglui(), so a test changes the model, updates, then looks.
class device_panels : public oglui::test::oglui_fixture {
 protected:
  // The toolkit is set up by the base fixture before the panels are built in it. The fixture
  // manager belongs to a singleton, so fixtures an earlier test added are cleared first.
  void SetUp() override {
    oglui_fixture::SetUp();
    singleton<io::artnet>::get_instance()->get_fixture_manager().clear();
    ui().set_surface_size(1920, 1080);
    editor().build_oglui(base, {});
  }
  // The base class's teardown comes last, after the shared fixture manager is cleared and the
  // model library reloaded, so neither carries changes into the next test.
  void TearDown() override {
    singleton<io::artnet>::get_instance()->get_fixture_manager().clear();
    singleton<model_library>::get_instance()->reload();
    oglui_fixture::TearDown();
  }
  sg_ui& editor() { return scene.sg_ui_; }
  // The lookup goes through the container at base + 1 and needs the item's type as well as its
  // offset. The cast gives null when the item found is not a T.
  template <class T>
  T* item(int offset, int type) {
    return dynamic_cast<T*>(ui().get_item_in_container(base + 1, base + offset, type));
  }
  // Names come back in display order, so comparing the result with a list checks the order as well
  // as the content.
  static std::vector<std::string> names(const oglui::combo& c) {
    std::vector<std::string> out;
    for (int i = 0; i < c.get_item_count(); ++i) out.push_back(c.get_item(i)->name);
    return out;
  }
  // Selection is kept in two places, the flag on the primitive and the id in the editor, and both
  // are set together here. The flags of the others are cleared so that exactly one primitive is
  // selected.
  void select(primitive* p) {
    for (primitive* each : scene.get_primitive_list()) each->sel = false;
    p->sel = true;
    editor().selected_sg_model = p->get_id();
  }
  // The event goes straight to process_event without passing a widget. string_id names the target
  // primitives by id, separated by spaces, and the value travels in the field the control uses: d
  // for sliders, i for combos, b for toggles.
  bool send(int offset, const std::string& string_id, double d, int i = 0, bool b = false) {
    oglui::event e;
    e.id = base + offset;
    e.event_type = oglui::event_type::value_changed;
    e.string_id = string_id;
    e.d_value = d;
    e.i_value = i;
    e.b_value = b;
    return editor().process_event(e);
  }
  std::string label_text(int offset) { return item<oglui::label>(offset, oglui::type_label)->get_label(); }

  scene_graph scene;
};

// ---- Receiver ----

TEST_F(device_panels, the_receiver_status_reads_the_rate_cut_to_two_decimals) {
  // The threshold is exclusive: 0.5 still reads "No Activity" and 0.51 is the first rate shown.
  // Digits are cut, not rounded: 29.999 gives 29.99 where rounding would give 30.00.
  const std::pair<double, const char*> rows[] = {
      {0.0, "No Activity"}, {0.5, "No Activity"}, {0.51, "0.51 Hz"}, {29.999, "29.99 Hz"}, {59.94, "59.94 Hz"}};
  for (const auto& [rate, text] : rows) EXPECT_EQ(sg_ui::automation_status_text(rate), text) << rate;
}

TEST_F(device_panels, the_receiver_panel_follows_the_receivers_fields) {
  automation& receiver = scene.get_automation();
  {
    // The fields are written under the receiver's mutex, and the block ends the lock before the
    // editor reads them.
    const std::lock_guard<std::recursive_mutex> lock(receiver.mutex);
    receiver.multicast_enabled = true;
    receiver.latency = 120;
    receiver.sigma = 2.5;
  }
  // v3vwm is 1 for the receiver's panel; the tests of the records panel set 2 and those of the
  // device panel 4 before they update.
  editor().v3vwm = 1;
  editor().update_oglui();
  EXPECT_TRUE(item<oglui::item>(1024, oglui::type_widget)->is_visible());
  EXPECT_DOUBLE_EQ(item<oglui::slider>(83, oglui::type_slider)->get_value(), 120.0);
  EXPECT_DOUBLE_EQ(item<oglui::slider>(1019, oglui::type_slider)->get_value(), 2.5);
  EXPECT_EQ(label_text(1022), "No Activity");
  EXPECT_EQ(label_text(88), std::to_string(receiver.get_port()));
  auto* interfaces = item<oglui::combo>(1023, oglui::type_combo);
  // The adapters differ from machine to machine, so only the first entry and a minimum count can
  // be checked.
  ASSERT_GE(interfaces->get_item_count(), 1);
  EXPECT_EQ(interfaces->get_item(0)->name, "Auto Select");
  {
    const std::lock_guard<std::recursive_mutex> lock(receiver.mutex);
    receiver.multicast_enabled = false;
  }
  editor().update_oglui();
  EXPECT_FALSE(item<oglui::item>(1024, oglui::type_widget)->is_visible()) << "the address row hides";

  // The adaptive filter's switch is on from one half.
  for (const auto& [value, on] : {std::pair{0.49, false}, std::pair{0.5, true}, std::pair{0.0, false}}) {
    // The slider's number is turned into a switch: 0.49 stays off and 0.5 turns it on. The closing
    // 0.0 shows that it also goes off again.
    send(1017, "", value);
    EXPECT_EQ(receiver.get_filter_parameter(6) > 0.5, on) << value;
  }
}

// The port field takes whole numbers 0..65535 only; a refused text leaves
// the receiver's port and socket as they were and the field shows the port.
TEST_F(device_panels, the_port_field_refuses_what_is_not_a_port) {
  automation& receiver = scene.get_automation();
  // The port is really bound further down, so a free one is asked for; 0 means that none was
  // found.
  const int free = test::free_port();
  ASSERT_NE(free, 0);
  // The text field passes its input in s_value, which send() does not fill, so the event is built
  // here.
  const auto type = [&](const std::string& text) {
    oglui::event e;
    e.id = base + 88;
    e.event_type = oglui::event_type::value_changed;
    e.s_value = text;
    return editor().process_event(e);
  };
  // A valid port is set first. It gives the refused texts below a known port and a bound socket
  // that they could disturb.
  ASSERT_TRUE(type(std::to_string(free)));
  ASSERT_EQ(receiver.get_port(), free);
  ASSERT_NE(receiver.get_socket(), nullptr);
  EXPECT_EQ(receiver.get_socket()->get_bound_port(), free);
  // Each text would pass a laxer parser. 70000 cut to 16 bits is 70000 - 65536 = 4464, 65536 would
  // become 0, "12ab" and "4464 " begin with a valid number, and the last one is too large even for
  // 64 bits.
  for (const char* refused : {"70000", "65536", "-1", "", "12ab", "4464 ", "99999999999999999999"}) {
    SCOPED_TRACE(refused);
    // A new capture for each text makes the expected count exactly one warning per refusal, not a
    // running total.
    test::log_capture log;
    EXPECT_TRUE(type(refused)) << "the field's event is taken";
    EXPECT_EQ(receiver.get_port(), free);
    EXPECT_EQ(receiver.get_socket()->get_bound_port(), free);
    EXPECT_EQ(log.count(WARNING, "is not a port number in 0..65535"), 1);
    editor().update_oglui();
    EXPECT_EQ(label_text(88), std::to_string(free));
  }
}

TEST_F(device_panels, of_two_plugins_with_one_mode_the_chosen_one_stays_selected) {
  load_automation_plugins(AUTOMATION_PROBE_FOLDER);
  const std::vector<std::string> plugins = singleton<stage_automation_plugins>::get_instance()->get_names();
  ASSERT_EQ(plugins.size(), 2u);
  // The mode list is filled when the panels are built, so they are built again now that the
  // plugins are loaded.
  editor().build_oglui(base, {});
  automation& receiver = scene.get_automation();
  {
    const std::lock_guard<std::recursive_mutex> lock(receiver.mutex);
    // Both plugins share automation_mode_plugin, so the mode alone cannot tell them apart. The
    // protocol name decides which entry is selected; the second is used because a search by mode
    // would stop at the first.
    receiver.mode = automation_mode_plugin;
    receiver.protocol_name = plugins[1];
  }
  editor().update_oglui();
  auto* modes = item<oglui::combo>(72, oglui::type_combo);
  EXPECT_EQ(modes->get_selected_index(), 1);
  EXPECT_EQ(modes->get_selected_name(), plugins[1]);
  {
    const std::lock_guard<std::recursive_mutex> lock(receiver.mutex);
    receiver.protocol_name = "gone";
  }
  editor().update_oglui();
  // An unknown name selects nothing. Falling back to the first entry with the same mode would show
  // a plugin that is not in use.
  EXPECT_EQ(modes->get_selected_index(), -1) << "a protocol no longer listed";
  // The plugin names are kept in a singleton, so the plugins are unloaded before other tests build
  // their mode list.
  unload_automation_plugins();
}

// ---- Automation records ----

TEST_F(device_panels, the_records_panel_lists_the_selected_primitives_records) {
  primitive* cube = scene.add_primitive("Cube", nullptr);
  // A new cube already has one record, so two more make three.
  cube->add_default_automation_data();
  cube->add_default_automation_data();
  ASSERT_EQ(cube->get_automation_data_count(), 3);
  // Each record shows a different case of the list: axis 3 has a name, 42 is outside the known
  // axes and reads "no axis", and the third keeps its default, "Translation X".
  cube->get_automation_data(0)->axis = 3;
  cube->get_automation_data(1)->axis = 42;
  // The record's id is the number of the receiver's axis that feeds it: 7 is where "Lift" is
  // stored below, which is why that source is selected and its position and speed are shown.
  cube->get_automation_data(0)->id = 7;
  // With no current record, the panel update has to pick one itself.
  cube->set_current_ad_id(-1);
  select(cube);
  automation_axis lift;
  lift.name = "Lift";
  lift.position = 1.5;
  lift.speed = 0.25;
  scene.get_automation().set_axis(7, lift);
  automation_axis fly;
  fly.name = "Fly";
  // Stored after "Lift" under the lower number 2, yet listed before it, so the list does not
  // follow the order in which axes arrive.
  scene.get_automation().set_axis(2, fly);
  editor().v3vwm = 2;
  editor().update_oglui();

  EXPECT_EQ(cube->get_current_ad_id(), cube->get_automation_data(0)->ad_id) << "the first record became current";
  auto* records = item<oglui::combo>(1013, oglui::type_combo);
  EXPECT_EQ(names(*records), (std::vector<std::string>{"Axis Rotation", "no axis", "Translation X"}));
  EXPECT_EQ(records->get_selected_index(), 0);
  EXPECT_EQ(item<oglui::combo>(74, oglui::type_combo)->get_selected_name(), "Axis Rotation Angle");
  auto* sources = item<oglui::combo>(73, oglui::type_combo);
  EXPECT_EQ(names(*sources), (std::vector<std::string>{"Disabled", "Fly", "Lift"}));
  EXPECT_EQ(sources->get_item(0)->id, -2);
  EXPECT_EQ(sources->get_selected_name(), "Lift");
  EXPECT_EQ(label_text(77), "P :  1.50000000 m");
  EXPECT_EQ(label_text(78), "P-Vel :  0.25000000 m/s");

  // A renamed axis is renamed in place.
  lift.name = "Main Lift";
  scene.get_automation().set_axis(7, lift);
  // The entry's address is remembered to tell renaming from rebuilding: a rebuilt list would hold
  // new entry objects.
  const oglui::combo_item* first_axis = sources->get_item(1);
  editor().update_oglui();
  EXPECT_EQ(names(*sources), (std::vector<std::string>{"Disabled", "Fly", "Main Lift"}));
  EXPECT_EQ(sources->get_item(1), first_axis) << "not rebuilt";
}

TEST_F(device_panels, record_events_edit_the_current_record_of_each_target) {
  primitive* cube = scene.add_primitive("Cube", nullptr);
  ASSERT_EQ(cube->get_automation_data_count(), 1);
  const std::string target = std::to_string(cube->get_id());
  // 1012 adds a record and makes it current. The commands that follow, apart from 1013, work on
  // whichever record is current.
  send(1012, target, 0.0);
  ASSERT_EQ(cube->get_automation_data_count(), 2);
  const int first = cube->get_automation_data(0)->ad_id;
  const int second = cube->get_automation_data(1)->ad_id;
  EXPECT_EQ(cube->get_current_ad_id(), second) << "the added record is current";
  // 1013 changes the current record and takes the record's ad_id, not its index. Going back to the
  // first one lets the edits below prove that the second stays untouched.
  send(1013, target, 0.0, first);
  send(75, target, 2.5);
  send(74, target, 0.0, 6);
  send(2202, target, 0.0, 0, true);
  EXPECT_DOUBLE_EQ(cube->get_automation_data(0)->src_v1, 2.5);
  EXPECT_EQ(cube->get_automation_data(0)->axis, 6);
  EXPECT_TRUE(cube->get_automation_data(0)->clamp_enable);
  EXPECT_DOUBLE_EQ(cube->get_automation_data(1)->src_v1, 0.0) << "only the current record";
  // Without a current record only 1012 and 1013 act.
  cube->set_current_ad_id(-1);
  // 76 would set src_v2 and 1014 would delete a record. With the current id at -1 both have no
  // effect: src_v2 keeps its default 1.0 and two records remain.
  send(76, target, 9.0);
  send(1014, target, 0.0);
  EXPECT_DOUBLE_EQ(cube->get_automation_data(0)->src_v2, 1.0);
  EXPECT_EQ(cube->get_automation_data_count(), 2);
  // Once the second record is current again the same delete command works, and it removes that
  // record, not the first.
  send(1013, target, 0.0, second);
  send(1014, target, 0.0);
  ASSERT_EQ(cube->get_automation_data_count(), 1);
  EXPECT_EQ(cube->get_automation_data(0)->ad_id, first);
}

// Records named by the string id change, the selection stays; deleting a
// record leaves the curve editor's ranges; the curve editor shows the
// selected model's current curve and writes its edit back.
TEST_F(device_panels, record_commands_reach_the_named_primitives_and_the_curve_editor_follows_the_record) {
  primitive* a = scene.add_primitive("Cube", nullptr);
  primitive* b = scene.add_primitive("Cube", nullptr);
  primitive* selected = scene.add_primitive("Cube", nullptr);
  select(selected);
  // Two ids in one string edit both primitives with a single event. The selected cube is left out
  // and keeps its 0.0, so targets come from the string, not from the selection.
  send(75, std::to_string(a->get_id()) + " " + std::to_string(b->get_id()), 4.0);
  EXPECT_DOUBLE_EQ(a->get_current_automation_data()->src_v1, 4.0);
  EXPECT_DOUBLE_EQ(b->get_current_automation_data()->src_v1, 4.0);
  EXPECT_DOUBLE_EQ(selected->get_current_automation_data()->src_v1, 0.0) << "the selection is not named";

  ASSERT_TRUE(editor().curve_editor);
  gl::splines::curve_editor_interface& curves = *editor().curve_editor;
  const std::string own = std::to_string(selected->get_id());
  // Setting src_v2 to 3 also widens the curve editor's horizontal range, whose upper end is max_x.
  send(76, own, 3.0);
  EXPECT_DOUBLE_EQ(curves.max_x, 3.0) << "an edit spans the record's ranges";
  // The added record becomes current, so the delete that follows removes it and leaves the record
  // edited above.
  send(1012, own, 0.0);
  send(1014, own, 0.0);
  EXPECT_DOUBLE_EQ(curves.max_x, 3.0) << "a deletion leaves them";

  // The first call after a new selection only takes it; "Edit Curve" then
  // loads the record's curve under the primitive's id.
  editor().edit_automation_curve(selected->get_id());
  automation_data* record = selected->get_current_automation_data();
  ASSERT_NE(record, nullptr);
  // The field is written directly, with no event, so the curve editor learns of -2 only when 1016
  // loads the record; min_x then takes it over.
  record->src_v1 = -2.0;
  send(1016, own, 0.0);
  ASSERT_TRUE(curves.has_curve(selected->get_id()));
  EXPECT_EQ(curves.get_current_curve(), selected->get_id());
  EXPECT_EQ(curves.get_name(), selected->get_model_name());
  EXPECT_EQ(curves.get_panel()->get_label(), "Curve Editor - " + selected->get_model_name());
  EXPECT_DOUBLE_EQ(curves.min_x, -2.0);
  // This is a copy of the points. The changed copy has to be handed back with set_control_points,
  // and it reaches the record only through store_automation_curve.
  std::vector<gl::splines::control_point> points = curves.get_curve(selected->get_id()).control_points;
  ASSERT_FALSE(points.empty());
  points.front().position.y() = 0.75;
  curves.set_control_points(points);
  editor().store_automation_curve();
  EXPECT_DOUBLE_EQ(record->curve.control_points.front().position.y(), 0.75) << "the edit goes back to the record";
}

// The interface list starts with "Auto Select" whatever the adapters.
TEST_F(device_panels, the_interface_list_starts_with_auto_select) {
  // The list is filled here with a null argument, and the "Auto Select" entry with id 0 still has
  // to come first.
  editor().fill_interface_list(nullptr);
  auto* interfaces = item<oglui::combo>(1023, oglui::type_combo);
  ASSERT_NE(interfaces, nullptr);
  ASSERT_GE(interfaces->get_item_count(), 1);
  EXPECT_EQ(interfaces->get_item(0)->name, "Auto Select");
  EXPECT_EQ(interfaces->get_item(0)->id, 0);
}

TEST_F(device_panels, twelve_primitives_give_thirteen_fade_boxes) {
  // Twelve primitives and the leading "No Fade Box" entry make 12 + 1 = 13, so the selected
  // primitive is listed too. The selected id -1 means that no box is chosen.
  for (int i = 0; i < 12; ++i) scene.add_primitive("Null", nullptr);
  select(scene.get_primitive_list().front());
  editor().v3vwm = 2;
  editor().update_oglui();
  auto* boxes = item<oglui::combo>(10514, oglui::type_combo);
  ASSERT_EQ(boxes->get_item_count(), 13);
  EXPECT_EQ(boxes->get_item(0)->name, "No Fade Box");
  EXPECT_EQ(boxes->get_selected_id(), -1);
}

// ---- Device control ----

TEST_F(device_panels, the_tracking_mode_chooses_between_the_beacon_id_and_the_screen_list) {
  // Five cubes and "no selection" make the six entries expected below, which leaves none for the
  // projector being edited.
  for (int i = 0; i < 5; ++i) scene.add_primitive("Cube", nullptr);
  primitive* lens = scene.add_primitive("Projector", nullptr);
  projector_animation_key* key = lens->get_current_projector_key();
  ASSERT_NE(key, nullptr);
  // Three different coordinates to start from show that the later edit changes only the middle
  // one.
  key->fix_to = {0.5, 0.0, -2.0};
  select(lens);
  editor().v3vwm = 4;
  const std::string target = std::to_string(lens->get_id()) + " ";
  // Mode 0 shows the screen list and hides the ID slider, mode 1 does the reverse. Both are tried
  // in turn, with an update after each, because visibility changes only there.
  send(11149, target, 0.0, 0);
  editor().update_oglui();
  auto* screens = item<oglui::combo>(11151, oglui::type_combo);
  EXPECT_EQ(screens->get_item_count(), 6);
  EXPECT_EQ(screens->get_item(0)->name, "no selection");
  EXPECT_TRUE(screens->is_visible());
  EXPECT_FALSE(item<oglui::item>(11150, oglui::type_slider)->is_visible());
  send(11149, target, 0.0, 1);
  editor().update_oglui();
  EXPECT_TRUE(item<oglui::item>(11150, oglui::type_slider)->is_visible()) << "Ostrel Mode shows the ID";
  EXPECT_FALSE(screens->is_visible());

  send(11193, target, 1.25);
  EXPECT_EQ(key->fix_to, (math::vector<3, double>{0.5, 1.25, -2.0})) << "X and Z kept";
  // The slider delivers a double and the ID is a whole number: 12.8 is cut to 12, not rounded to
  // 13.
  send(11150, target, 12.8);
  EXPECT_EQ(key->fix_ost_id, 12);
}

TEST_F(device_panels, the_device_link_offers_the_fixtures_and_builds_the_linked_fixtures_panel) {
  // The fixture's id is 31. That number comes back as the id of its combo entry, as the link
  // stored in the projector key and as the first part of the control's string id.
  io::dmx::artnet_fixture spot = test::dmx_fixture(31, {{3, 0, 0, 65535}, {7, 2, 0, 255}});
  spot.name = "Spot";
  auto* manager = &singleton<io::artnet>::get_instance()->get_fixture_manager();
  test::add_fixture(*manager, spot);
  primitive* light = scene.add_primitive("Moving Light", nullptr);
  select(light);
  editor().v3vwm = 4;
  editor().update_oglui();
  auto* link = item<oglui::combo>(14002, oglui::type_combo);
  // Two fixed entries come before the fixtures: "New..." with id -2 and "Not Linked". A new light
  // has the link -1, which is also the selected id.
  EXPECT_EQ(names(*link), (std::vector<std::string>{"New...", "Not Linked", "Spot"}));
  EXPECT_EQ(link->get_item(0)->id, -2);
  EXPECT_EQ(link->get_selected_id(), -1);
  // Without a link the fixture's container is empty. It is filled and emptied by update_oglui as
  // the link changes, so the count is read again after each update.
  auto* artnet = item<oglui::container>(14003, oglui::type_widget);
  EXPECT_EQ(artnet->get_item_count(), 0);

  const std::string target = std::to_string(light->get_id());
  send(14002, target, 0.0, -2);
  EXPECT_EQ(light->get_current_projector_key()->fix_id, -1) << "New... links nothing by itself";
  send(14002, target, 0.0, 31);
  EXPECT_EQ(light->get_current_projector_key()->fix_id, 31);
  editor().update_oglui();
  EXPECT_EQ(link->get_selected_id(), 31);
  EXPECT_EQ(artnet->get_item_count(), 2) << "the fixture's properties and its controls";

  // The fixture's own slider drives its control; with auto-save on, the
  // selected preset keeps the change.
  manager->add_preset();
  // The preset has to exist before the control moves, as auto-save writes into the selected one.
  manager->save_mode = 1;
  // The control of break 1 on channel 2: offset 50 + 2, named by its string id.
  ASSERT_TRUE(send(14003 + 52, "31 1 2", 200.0));
  // The manager is shared, so auto-save is switched off again once the event is done.
  manager->save_mode = 0;
  const std::shared_ptr<io::dmx::artnet_fixture> stored = singleton<io::artnet>::get_instance()->get_fixture_clone(31);
  ASSERT_NE(stored, nullptr);
  // The value 200 is checked in two places, the live fixture here and the preset's own copy below,
  // as the one event has to reach both.
  EXPECT_EQ(stored->fixture_template.controls.at(2).value, 200);
  const io::dmx::artnet_fixture* saved = manager->get_current_preset()->find_fixture(31);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->fixture_template.controls.at(2).value, 200);
  EXPECT_EQ(artnet->get_string_id(), "31") << "the panel names its fixture";

  // This command goes further than choosing "Not Linked": besides resetting the link to -1 it
  // removes the fixture from the shared manager, and the next update empties the container.
  send(11171, target, 0.0);
  EXPECT_EQ(light->get_current_projector_key()->fix_id, -1);
  EXPECT_EQ(singleton<io::artnet>::get_instance()->get_fixture_count(), 0u) << "the linked fixture is removed";
  editor().update_oglui();
  EXPECT_EQ(artnet->get_item_count(), 0);
}

TEST_F(device_panels, the_moving_light_products_primitive_hides_tracking_but_keeps_the_link) {
  io::dmx::artnet_fixture spot(5, "Head", 0);
  test::add_fixture(singleton<io::artnet>::get_instance()->get_fixture_manager(), spot);
  auto tracker = scene.create_primitive(morvane_primitive_type, "Tracker");
  scene.add_primitive_tree(tracker, true);
  select(tracker.get());
  editor().v3vwm = 4;
  send(14002, std::to_string(tracker->get_id()), 0.0, 5);
  // This primitive keeps its link in lfi, where the light in the test above keeps it in the
  // current projector key. The same event 14002 sets either one.
  EXPECT_EQ(std::dynamic_pointer_cast<morvane_primitive>(tracker)->lfi, 5);
  editor().update_oglui();
  // The tracking row is hidden while the link row stays enabled, and the combo shows fixture 5, so
  // the panel reads the link from this primitive's own field too.
  EXPECT_FALSE(item<oglui::item>(11153, oglui::type_widget)->is_visible());
  EXPECT_TRUE(item<oglui::item>(14001, oglui::type_widget)->is_enabled());
  EXPECT_EQ(item<oglui::combo>(14002, oglui::type_combo)->get_selected_id(), 5);
}

// The editor's "Automation Mode" combo: the entry's mode and protocol name
// rebind the scene's receiver to that mode's port (fixed: the suite holds
// the port's lock).
TEST(automation_default_ports, the_mode_combo_of_the_editor_rebinds_the_scenes_receiver) {
  // Stands outside the panel fixture, so no panels are built by the test and the event's id starts
  // from the scene's own ui_id_base.
  scene_graph scene;
  oglui::event e;
  e.id = scene.sg_ui_.ui_id_base + 72;
  // The entry carries both the mode and the protocol name, as several plugin entries can share one
  // mode.
  e.i_value = automation_mode_cod;
  e.s_value = "Stage-Tech COD";
  EXPECT_TRUE(scene.sg_ui_.process_event(e));
  EXPECT_EQ(scene.get_automation().get_protocol().protocol_name, "Stage-Tech COD");
  EXPECT_EQ(scene.get_automation().get_port(), 25100);
  ASSERT_NE(scene.get_automation().get_socket(), nullptr);
  // The port number alone could be a stored setting; the socket's bound port shows that the
  // receiver was really rebound.
  EXPECT_EQ(scene.get_automation().get_socket()->get_bound_port(), 25100);
}

}  // namespace
}  // namespace oxel::sg
