// The input slots: their ids, the current slot, the page's rows and events,
// the slots' section of the project, and the base section of a device.
#include "oxel/input_device/input_device_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/device/optitrack.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_level.h"
#include "oxel/singleton.h"
#include "platform/camera_library/camera_library.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/eventually.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_input_device.h"

namespace oxel::input_device {
namespace {

using test::test_input_device;

// The manager and the caller share one device, so a test can set it up or inspect it directly
// after it is in its slot. Slot ids may leave gaps, and adding to a slot already in use replaces
// its device.
std::shared_ptr<test_input_device> put(input_device_manager& manager, int slot, const std::string& name,
                                       int kind = dshow_device_kind) {
  auto device = std::make_shared<test_input_device>(name, kind);
  manager.add_device(slot, device);
  return device;
}

// Returns the ids in the order the manager iterates its slots, which the tests expect to be
// ascending.
std::vector<int> slots(input_device_manager& manager) {
  std::vector<int> ids;
  for (const auto& [id, device] : manager.get_input_devices()) ids.push_back(id);
  return ids;
}

// Ids are names and not positions: removing slots leaves gaps, and a new slot gets an id above
// those handed out before.
TEST(input_device_slots, removing_a_slot_makes_the_next_one_current_and_ids_are_never_reused) {
  input_device_manager manager;
  for (int i = 0; i < 3; ++i) manager.new_input_device();
  EXPECT_EQ(slots(manager), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(manager.get_current_id(), 2);
  manager.select_device(0);
  manager.remove_input_device(1);
  // Slot 0 was current and slot 1 was removed, yet slot 2 becomes current. Removing a slot moves
  // the selection even when another slot was selected.
  EXPECT_EQ(manager.get_current_id(), 2) << "the slot after the removed one";
  // Slot 2 has no slot after it, so the selection falls back to the last one left.
  manager.remove_input_device(2);
  EXPECT_EQ(manager.get_current_id(), 0) << "the new last slot";
  manager.new_input_device();
  EXPECT_EQ(manager.get_current_id(), 3) << "ids 1 and 2 are not handed out again";
  manager.remove_input_device(3);
  manager.remove_input_device(0);
  EXPECT_TRUE(slots(manager).empty());
  // With no slots left the current id still reads 0, so it may name a slot that does not exist.
  // The lookup on the next line then gives null, which callers have to expect.
  EXPECT_EQ(manager.get_current_id(), 0) << "the only slot keeps its id as current";
  EXPECT_EQ(manager.get_input_device(0), nullptr);
}

// A description is compared with the slot's device by kind and name. If both match, the device
// object itself stays; otherwise a new one takes its place.
TEST(input_device_slots, a_new_slot_holds_an_empty_device_and_a_chosen_description_replaces_it) {
  input_device_manager manager;
  manager.new_input_device();
  const auto empty = manager.get_input_device(0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->get_kind(), unknown_device_kind);
  EXPECT_EQ(empty->get_name(), "No Device");
  // The same kind and name keep the device (and its settings).
  manager.set_input_device(0, io::io_device_info{0, "", "No Device", ""}, true);
  // Comparing the shared pointers checks for the same object, not merely for an equal device.
  EXPECT_EQ(manager.get_input_device(0), empty);
  manager.set_input_device(0, io::io_device_info{dshow_device_kind, "", "Gone camera", ""}, true);
  const auto camera = manager.get_input_device(0);
  ASSERT_NE(camera, empty);
  EXPECT_EQ(camera->get_kind(), dshow_device_kind);
  EXPECT_EQ(camera->get_name(), "Gone camera");
  EXPECT_TRUE(camera->is_open());
  // The flip option is a marker: it would be lost if the next call, with the same description,
  // built a new device.
  camera->set_flip(true);
  manager.set_input_device(0, io::io_device_info{dshow_device_kind, "", "Gone camera", ""}, true);
  EXPECT_EQ(manager.get_input_device(0), camera);
  EXPECT_TRUE(manager.get_input_device(0)->get_flip());
  // An unknown slot is left alone.
  manager.set_input_device(9, io::io_device_info{dshow_device_kind, "", "Gone camera", ""}, true);
  // Setting a device does not create the slot: id 9 still has nothing in it.
  EXPECT_EQ(manager.get_input_device(9), nullptr);
  // Positions count the slots from 1.
  put(manager, 5, "other");
  // The slots are 0 and 5, so id 5 is in second place, while id 4 has no slot and gives -1.
  EXPECT_EQ(manager.get_device_position(5), 2);
  EXPECT_EQ(manager.get_device_position(4), -1);
  // The device was put in with the DirectShow kind, so kind 0 in a description leaves the match to
  // the name. Kind 7 is compared, differs, and finds nothing.
  EXPECT_EQ(manager.find_device(io::io_device_info{0, "", "other", ""}), manager.get_input_device(5));
  EXPECT_EQ(manager.find_device(io::io_device_info{7, "", "other", ""}), nullptr);
}

// A device that counts what the manager asks of it.
class counting_device : public test_input_device {
 public:
  using test_input_device::test_input_device;
  // The overrides do not call the base class, so starting and stopping leave nothing behind but
  // the counts.
  void start() override { ++starts; }
  void stop() override { ++stops; }
  int starts = 0;
  int stops = 0;
};

// Steps the module until the scan asked for was taken over (bounded).
bool scan_taken(input_device_manager& manager) {
  // The qualified call runs the base module's update and not an override in the manager. The
  // result is false if the request is still pending when the wait runs out, so callers assert on
  // it.
  return test::eventually([&] {
    manager.io::io_module::update();
    return !manager.is_refresh_requested();
  });
}

// One device is a plain capture device and the other a tracking camera. Switching the camera
// library may start or stop only the second; the capture device's counts show that it is left
// alone.
TEST(input_device_slots, every_device_stops_once_and_the_camera_library_follows_the_state_asked_for) {
  input_device_manager manager;
  auto capture = std::make_shared<counting_device>("cam", dshow_device_kind);
  auto tracker = std::make_shared<counting_device>("OptiTrack - 1", tracking_camera_kind);
  manager.add_device(0, capture);
  manager.add_device(1, tracker);
  manager.stop_all_devices();
  EXPECT_EQ(capture->stops, 1);
  EXPECT_EQ(tracker->stops, 1);

  // A new manager has already asked for a scan. It has to be taken over first, or the checks of
  // the request flag below would see this old request.
  ASSERT_TRUE(scan_taken(manager)) << "the scan of the manager's start";
  device::optitrack& cameras = *singleton<device::optitrack>::get_instance();
  // The library is enabled directly on the singleton, behind the manager's back, so that the
  // manager's own call below finds the state already as asked.
  cameras.set_library_enabled(true);
  manager.set_camera_library_active(true);
  EXPECT_EQ(tracker->starts, 0) << "already in that state";
  EXPECT_FALSE(manager.is_refresh_requested()) << "no change, no scan";
  // Switched off: the camera slots stop and the library shuts down.
  manager.set_camera_library_active(false);
  // The first stop came from stop_all_devices and the second from switching the library off. The
  // capture device stays at one.
  EXPECT_EQ(tracker->stops, 2);
  EXPECT_EQ(capture->stops, 1);
  EXPECT_FALSE(cameras.is_library_enabled());
  EXPECT_FALSE(platform::camera_library::manager::is_active());
  EXPECT_TRUE(manager.is_refresh_requested()) << "the change asks for a scan";
  // Takes over this scan as well, so that the flag is down before the next change.
  ASSERT_TRUE(scan_taken(manager));
  // Switched on: the library is ready at once here, the camera slots start.
  manager.set_camera_library_active(true);
  EXPECT_EQ(tracker->starts, 1);
  EXPECT_EQ(capture->starts, 0);
  ASSERT_TRUE(scan_taken(manager));

  // Camera changes ask for a scan only with automatic refresh on.
  for (int step = 0; step < 3; ++step) manager.set_camera_library_active(true);
  // The signal is emitted by hand, so no camera is needed. Neither it nor the repeated calls above
  // may leave a request, as automatic refresh is still off.
  cameras.camera_connected.emit();
  EXPECT_FALSE(manager.is_refresh_requested());
  // The saved section holds nothing but the automatic refresh setting, which is enough to switch
  // it on.
  std::istringstream automatic("<input_device_manager>\n\t<auto> 1 </auto>\n</input_device_manager>\n");
  manager.read_xml(automatic);
  ASSERT_TRUE(manager.get_auto_refresh());
  cameras.camera_removed.emit();
  EXPECT_TRUE(manager.is_refresh_requested());
  ASSERT_TRUE(scan_taken(manager));
  // The camera singleton outlives this test, so the library is switched off and shut down for
  // whatever runs next.
  cameras.set_library_enabled(false);
  cameras.shutdown();
}

TEST(input_device_slots, the_preview_keeps_the_inputs_aspect_inside_its_group) {
  struct fit_case {
    int group_width, group_height, input_width, input_height;
    std::pair<int, int> picture;
  };
  // The scale is the smaller of the two ratios, and the margins come off afterwards. For the first
  // row that is 200 / 160 = 1.25, giving 200 x 112 after truncation; less 2 * 8 in width and 2 * 8
  // + 20 in height this is 184 x 76. The third row scales by 0.5 to 320 x 240 and ends at 304 x
  // 204. An input without width gives an empty picture instead of a division by zero.
  const fit_case cases[] = {{200, 150, 160, 90, {184, 76}},  // width-bound: 1.25 times
                            {100, 300, 160, 90, {84, 20}},   // 0.625 times
                            {320, 240, 640, 480, {304, 204}},
                            {200, 150, 0, 90, {0, 0}}};
  for (const fit_case& c : cases)
    EXPECT_EQ(input_device_manager::fit_preview(c.group_width, c.group_height, c.input_width, c.input_height, 8, 20),
              c.picture)
        << c.group_width << " x " << c.group_height << " for " << c.input_width << " x " << c.input_height;
}

class input_device_page : public oglui::test::oglui_fixture {
 protected:
  // The base id of the page: an item's id is this number plus the offset the manager defines for
  // it.
  static constexpr int m = 10152000;
  // The base fixture has to be set up before the page is added to the interface. The fixture keeps
  // only a plain pointer to the page and does not delete it.
  void SetUp() override {
    oglui_fixture::SetUp();
    page = new oglui::widget("Input Devices", m, true, false, true);
    oglui::test::ui().add_container(page);
  }
  // Gives null both when there is no item with that id and when the item has another type, so
  // tests assert on the result before they use it.
  template <class T>
  T* item(int offset, int type) {
    return dynamic_cast<T*>(oglui::test::ui().get_item(m + offset, type));
  }
  // Returns an empty vector when the list does not exist as well as when it has no rows.
  std::vector<std::string> rows() {
    std::vector<std::string> texts;
    if (auto* list = item<oglui::list>(input_device_manager::active_devices_list, oglui::type_list))
      for (oglui::list_item* r : list->get_list_items()) texts.push_back(r->get_label());
    return texts;
  }
  // Only the id is filled in; each test sets the event type and the value that its case needs.
  oglui::event event(int offset) {
    oglui::event e;
    e.id = m + offset;
    return e;
  }
  input_device_manager manager;
  oglui::widget* page = nullptr;
};

// The preview in a GL context: an input with alpha is shown over the
// checkerboard only while its device's checkerboard option is on.
class input_device_preview : public gl::test::texture_test {
 protected:
  // Dropping the interface after the base setup makes the test begin with a new one, created while
  // the GL context is there.
  void SetUp() override {
    texture_test::SetUp();
    singleton<oglui::oglui_interface>::destroy_instance();
  }
  // The interface has to go before the base class takes down the context it was used with.
  void TearDown() override {
    singleton<oglui::oglui_interface>::destroy_instance();
    texture_test::TearDown();
  }
};

TEST_F(input_device_preview, an_input_with_alpha_is_shown_over_the_checkerboard_when_asked) {
  if (HasFatalFailure()) return;
  constexpr int m = 10152000;
  auto* page = new oglui::widget("Input Devices", m, true, false, true);
  oglui::test::ui().add_container(page);
  input_device_manager manager;
  auto device = put(manager, 0, "Cam A");
  // A clear frame: every pixel fully transparent red.
  std::vector<std::uint8_t> frame(8 * 8 * 4, 0);
  // Byte 2 of each pixel is red and byte 3, the alpha, stays 0. The colour is there on purpose: a
  // composite that ignored alpha would come out red.
  for (std::size_t i = 0; i < frame.size(); i += 4) frame[i + 2] = 255;
  device->set_frame(8, 8, frame.data());
  manager.build_ui(page);
  manager.select_device(0);
  // The preview is brought up to date explicitly, here and after each change of the option, before
  // its texture is read.
  manager.update_preview();
  gl::texture_rectangle plain = manager.get_preview_texture(0);
  EXPECT_EQ(plain.get_width(), 8) << "the input itself without the option";
  device->set_checkerboard(true);
  manager.update_preview();
  gl::texture_rectangle shown = manager.get_preview_texture(0);
  ASSERT_TRUE(shown.is_valid());
  EXPECT_NE(shown.get_width(), 8) << "the composite takes the picture's fitted size";
  // The composite has no alpha channel left, as the checkerboard has already been blended in.
  EXPECT_EQ(shown.get_format(), GL_RGB);
  // Only the checkerboard shows through a clear input: no red.
  const std::vector<std::uint8_t> texels = gl::test::read_texture_rgba(shown);
  // Without this check the loop below would pass on an empty read.
  ASSERT_FALSE(texels.empty());
  // A grey texel has equal red, green and blue. Red leaking in from the frame would raise the
  // first above the other two.
  bool checker_grey = true;
  for (std::size_t i = 0; i < texels.size(); i += 4)
    checker_grey = checker_grey && texels[i] == texels[i + 1] && texels[i + 1] == texels[i + 2];
  EXPECT_TRUE(checker_grey);
  device->set_checkerboard(false);
  manager.update_preview();
  // Back to the width of the frame itself: the composite is not kept once the option is off.
  EXPECT_EQ(manager.get_preview_texture(0).get_width(), 8);
}

// The ids 0, 4 and 7 become the row numbers 1, 2 and 3. The number is only part of the row's text;
// the slot is still addressed by its id.
TEST_F(input_device_page, rows_are_numbered_without_gaps_and_a_row_edit_labels_its_device) {
  put(manager, 0, "Cam A");
  put(manager, 4, "Cam B");
  put(manager, 7, "Cam C");
  manager.select_device(4);
  manager.build_ui(page);
  EXPECT_EQ(rows(), (std::vector<std::string>{"1- Cam A", "2- Cam B", "3- Cam C"}));
  ASSERT_NE(item<oglui::toggle>(input_device_manager::analyze_lt_toggle, oglui::type_toggle), nullptr);
  EXPECT_EQ(item<oglui::toggle>(input_device_manager::analyze_lt_toggle, oglui::type_toggle)->get_label(),
            "Analyze Ostrels");
  oglui::event rename = event(input_device_manager::active_devices_list);
  rename.event_type = oglui::event_type::rename;
  // The caller id is the slot's id, 4, and not the row number, 2.
  rename.caller_id = 4;
  rename.s_value = "2- Cam";
  manager.on_ui_event(rename);
  // The leading row number is stripped from the edited text before it becomes the label.
  EXPECT_EQ(manager.get_input_device(4)->get_label(), "Cam");
  // Text without a row number is taken whole, and the row then gets its number back in front.
  rename.s_value = "Whole";
  manager.on_ui_event(rename);
  EXPECT_EQ(manager.get_input_device(4)->get_label(), "Whole");
  EXPECT_EQ(rows()[1], "2- Whole");
}

// Taking a local event applies it and rewrites it in place so that it can be sent on: it then
// carries its slot and no longer depends on what is selected at the receiver. The second half
// feeds the rewritten events back in as network events.
TEST_F(input_device_page, a_local_event_leaves_addressed_to_its_slot_and_replays_on_that_slot_elsewhere) {
  put(manager, 2, "Cam A");
  put(manager, 4, "Cam B");
  // The combo's index refers to the scanned list, so a scan must be complete before index 0 can
  // stand for an entry.
  manager.refresh_device_list();
  ASSERT_TRUE(test::eventually([&] {
    manager.update();
    return !manager.is_refresh_requested();
  }));
  manager.select_device(4);
  manager.build_ui(page);
  oglui::event toggle = event(input_device_manager::checkerboard_toggle);
  toggle.b_value = true;
  toggle.string_id = "checkerboard";
  manager.take_ui_event(toggle);
  // The current slot's id and a space are put in front of the string id.
  EXPECT_EQ(toggle.string_id, "4 checkerboard");
  oglui::event choose = event(input_device_manager::available_devices_combo);
  choose.i_value = 0;  // "No Device", the list's first entry
  manager.take_ui_event(choose);
  EXPECT_EQ(choose.i_value, 4) << "the slot in place of the index";
  // The chosen device travels as text, since an index into this machine's list would mean nothing
  // against the list of another.
  EXPECT_EQ(io::from_string(choose.s_value), (io::io_device_info{0, "", "No Device", ""}));
  // The string id was empty, so only the slot and its separating space remain.
  EXPECT_EQ(choose.string_id, "4 ");
  // The same events on a server whose current slot is another one.
  put(manager, 4, "Cam B");
  // With slot 2 selected, a replay that went by the selection would change Cam A, which the checks
  // below would catch.
  manager.select_device(2);
  toggle.network_event = true;
  manager.take_ui_event(toggle);
  EXPECT_TRUE(manager.get_input_device(4)->get_checkerboard());
  choose.network_event = true;
  manager.take_ui_event(choose);
  EXPECT_EQ(manager.get_input_device(4)->get_kind(), unknown_device_kind) << "slot 4 took the chosen device";
  EXPECT_EQ(manager.get_input_device(2)->get_model_name(), "Cam A");
  EXPECT_FALSE(manager.get_input_device(2)->get_checkerboard());
  // The slot prefix has been taken off during the replay, and none is added to an event that came
  // from the network.
  EXPECT_EQ(choose.string_id, "") << "a replayed event is not addressed again";
}

TEST_F(input_device_page, the_options_follow_their_toggles_and_a_network_event_names_its_slot) {
  put(manager, 2, "Cam A");
  put(manager, 4, "Cam B");
  manager.select_device(2);
  manager.build_ui(page);
  oglui::event on = event(input_device_manager::analyze_lt_toggle);
  on.b_value = true;
  manager.on_ui_event(on);
  EXPECT_TRUE(manager.get_input_device(2)->is_light_tracking());
  // The same event is used again for another toggle; its value is still true.
  on.id = m + input_device_manager::flip_toggle;
  manager.on_ui_event(on);
  EXPECT_TRUE(manager.get_input_device(2)->get_flip());
  // From another server: the slot travels in front of the string id.
  oglui::event remote = event(input_device_manager::checkerboard_toggle);
  remote.b_value = true;
  remote.network_event = true;
  remote.string_id = "4 checkerboard";
  manager.on_ui_event(remote);
  EXPECT_TRUE(manager.get_input_device(4)->get_checkerboard());
  // Slot 2 is the current one, so the prefix in the string id took precedence over the selection.
  EXPECT_FALSE(manager.get_input_device(2)->get_checkerboard());
  // "New Device" from the page, then the empty slot's row deleted.
  manager.on_ui_event(event(input_device_manager::new_device_button));
  // The highest slot put in by hand was 4, so adding a device with a given id also moves the next
  // id past it.
  EXPECT_EQ(manager.get_current_id(), 5);
  oglui::event remove = event(input_device_manager::active_devices_list);
  // A button press on the list of slots, with the slot's id as the caller, deletes that slot.
  remove.event_type = oglui::event_type::button_pressed;
  remove.caller_id = 5;
  manager.on_ui_event(remove);
  EXPECT_EQ(slots(manager), (std::vector<int>{2, 4}));
}

// The fixture's page exists here but was never passed to build_ui, so the manager has no base id
// to work out which item an event belongs to. The event is dropped with an assertion and no slot
// is made.
TEST_F(input_device_page, events_before_the_page_exists_are_refused) {
  const test::expect_assertions expected;
  const test::log_capture log;
  manager.on_ui_event(event(input_device_manager::new_device_button));
  EXPECT_TRUE(slots(manager).empty());
  EXPECT_EQ(log.count(ERROR, "menu_base_id_ >= 0"), 1);
}

TEST_F(input_device_page, the_scan_lists_no_device_first_and_the_choice_gives_the_slot_its_device) {
  manager.refresh_device_list();
  ASSERT_TRUE(test::eventually([&] {
    manager.update();
    return !manager.is_refresh_requested();
  }));
  const auto found = manager.get_available_devices();
  // The list must have an entry before its front is looked at.
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front(), (io::io_device_info{0, "", "No Device", ""}));
  // The slot is made before the page is built, so the combo has a current device to select in its
  // list.
  manager.new_input_device();
  manager.build_ui(page);
  auto* choices = item<oglui::combo>(input_device_manager::available_devices_combo, oglui::type_combo);
  ASSERT_NE(choices, nullptr);
  EXPECT_EQ(choices->get_selected_index(), 0) << "the slot's empty device is the first entry";
  oglui::event choose = event(input_device_manager::available_devices_combo);
  choose.i_value = 99;  // out of the list: nothing
  manager.on_ui_event(choose);
  // An index past the end of the list leaves the slot with the empty device it had.
  EXPECT_EQ(manager.get_input_device(0)->get_kind(), unknown_device_kind);
}

TEST(input_device_section, the_slots_are_written_as_the_format_gives_them_and_read_back) {
  input_device_manager manager;
  // Four slots are made and the first three removed, so the slot that is written has an id, 3,
  // that differs from its position.
  for (int i = 0; i < 4; ++i) manager.new_input_device();
  for (int i = 0; i < 3; ++i) manager.remove_input_device(i);
  manager.set_input_device(3, io::io_device_info{dshow_device_kind, "", "Cam A", ""}, false);
  auto camera = manager.get_input_device(3);
  ASSERT_NE(camera, nullptr);
  camera->set_label("Left");
  camera->set_light_tracking(true);
  std::ostringstream out;
  manager.write_xml(out);
  // The text is compared byte for byte, so the order and the white space count too. The outer
  // record belongs to the slot; the inner one of the same name is the device's base section, and
  // the DirectShow settings come after it.
  EXPECT_EQ(out.str(),
            "<input_device_manager>\n<input_device>\n\t<index> 3 </index>\n\t<type> 4 </type>\n<name>\nCam A\n</name>\n"
            "<input_device>\n<flip>\n0\n</flip>\n<checkerboard>\n0\n</checkerboard>\n<analyze_lt>\n1\n</analyze_lt>\n"
            "<label>\nLeft\n</label>\n</input_device>\n <direct_show>\n <deinterlace> 1 </deinterlace>\n"
            " <frame_lock> 0 </frame_lock>\n <pixel_format> 3 </pixel_format>\n </direct_show>\n</input_device>\n"
            "\t<next_generate_slot_id> 4 </next_generate_slot_id>\n\t<current_slot_id> 3 </current_slot_id>\n"
            "\t<auto> 0 </auto>\n</input_device_manager>\n");
  input_device_manager loaded;
  std::istringstream in(out.str());
  loaded.read_xml(in);
  const auto device = loaded.get_input_device(3);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->get_kind(), dshow_device_kind);
  // The model name comes from the slot's record. The displayed name on the next line is the label,
  // which takes precedence when there is one.
  EXPECT_EQ(device->get_model_name(), "Cam A");
  EXPECT_EQ(device->get_name(), "Left");
  EXPECT_TRUE(device->is_light_tracking());
  // The stored counter is restored, so ids go on from where the saved project left off.
  EXPECT_EQ(loaded.get_next_slot_id(), 4);
}

// Three inputs are read: one without the section, one with odd names and a low counter, and one
// that stops in the middle of a slot.
TEST(input_device_section, names_ids_and_sections_that_are_missing_or_cut) {
  input_device_manager manager;
  put(manager, 1, "kept");
  std::istringstream none("<something_else>\n</something_else>\n");
  manager.read_xml(none);
  EXPECT_EQ(slots(manager), std::vector<int>{1}) << "no section: the slots stay";
  // An empty name, "Optitrack", and a stored next id below a saved index.
  std::istringstream saved(
      "<input_device_manager>\n<input_device>\n\t<index> 5 </index>\n\t<type> 4 </type>\n<name>\n</name>\n"
      "</input_device>\n<input_device>\n\t<index> 6 </index>\n\t<type> 4 </type>\n<name>\nOptitrack cam\n</name>\n"
      "</input_device>\n<input_device>\n\t<index> 7 </index>\n\t<type> 2 </type>\n<name>\nBoard\n</name>\n"
      "</input_device>\n\t<next_generate_slot_id> 2 </next_generate_slot_id>\n</input_device_manager>\n");
  manager.read_xml(saved);
  // Once the section is found, its slots replace those in the manager: slot 1 is gone.
  EXPECT_EQ(slots(manager), (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(manager.get_input_device(5)->get_model_name(), "no name");
  // The old spelling at the start of the name is changed to the present one, and the rest of the
  // name is kept.
  EXPECT_EQ(manager.get_input_device(6)->get_model_name(), "OptiTrack cam");
  EXPECT_EQ(manager.get_input_device(7)->get_model_name(), "No Device") << "a kind without a class: an empty slot";
  manager.new_input_device();
  // The stored counter is 2, but the highest index read is 7, so the next id is 8.
  EXPECT_EQ(manager.get_current_id(), 8) << "no saved id is handed out again";
  // A section cut short: what was read is kept, and the slot it ends in is
  // named once (the levels around it report no more).
  const test::log_capture log;
  // The input ends inside the name, before the slot has one, which is why the warning below quotes
  // an empty name.
  std::istringstream cut("<input_device_manager>\n<input_device>\n\t<index> 2 </index>\n\t<type> 4 </type>\n<name>\n");
  input_device_manager other;
  other.read_xml(cut);
  EXPECT_EQ(log.count(WARNING, "input device slot 2 \"\": the saved record ends before </name>; reading goes on"), 1)
      << ::testing::PrintToString(log.texts(WARNING));
  // The total is checked besides the exact text, so that an extra warning with other words would
  // fail the test too.
  EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
  EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
}

TEST(input_device_section, a_label_over_two_lines_comes_back_as_one_and_unknown_tags_are_skipped) {
  test_input_device device("cam");
  std::istringstream in(
      "<input_device>\n<future>\n3\n</future>\n<checkerboard>\n1\n</checkerboard>\n<label>\nLeft\nside\n</label>\n"
      "</input_device>\n");
  // The unknown tag is passed over together with its value and closing tag, so the checkerboard
  // after it is still read.
  device.read_xml(in);
  EXPECT_EQ(device.get_label(), "Leftside");
  EXPECT_TRUE(device.get_checkerboard());
  EXPECT_FALSE(device.get_flip()) << "a missing tag leaves the member";
  EXPECT_EQ(device.get_name(), "Leftside");
  device.set_label("");
  EXPECT_EQ(device.get_name(), "cam") << "without a label the model name";
}

// A label reads back as it was typed, whatever it holds, and what is written
// for it reads back to the same text.
TEST(input_device_section, a_typed_label_reads_back_as_typed) {
  // The labels include the closing tags of the label and of the section around it, text that
  // already looks escaped, outer spaces, and both line end characters. Each would be cut short or
  // altered if it were written as it stands.
  for (const std::string label : {"Left", "</label>", "x</label>y", "<label>", "</input_device>", "&lt; R&D",
                                   " padded ", "two\nlines", "cr\r"}) {
    SCOPED_TRACE(label);
    test_input_device device("cam");
    device.set_label(label);
    std::ostringstream out;
    device.write_xml(out);
    test_input_device loaded("cam");
    // The extra tag after the section is a marker: reading too far would swallow it, and stopping
    // early would leave something else in front of it.
    std::istringstream in(out.str() + "<next>\n");
    const test::log_capture log;
    loaded.read_xml(in);
    EXPECT_EQ(loaded.get_label(), label);
    EXPECT_EQ(log.count(ERROR), 0);
    std::string token;
    in >> token;
    EXPECT_EQ(token, "<next>") << "the section ends where it was written to";
    std::ostringstream again;
    loaded.write_xml(again);
    // Writing the loaded device gives the same text, so repeated saving and loading does not
    // escape a label again and again.
    EXPECT_EQ(again.str(), out.str());
  }
}

// Labels of files written before labels were escaped read as they were
// written: lines joined without their breaks, text as it stands, line ends
// of either kind; one that held its own closing tag, or the closing tag on
// the opening tag's line, now reads whole and without a complaint.
TEST(input_device_section, labels_of_older_files_read_as_they_were_written) {
  // In the last row the first closing tag has text on both sides and stays in the label; the one
  // alone on its line ends it.
  const struct {
    const char* text;
    const char* label;
  } cases[] = {
      {"<label>\nLeft\nside\n</label>\n", "Leftside"},
      {"<label>\na<b>c R&D\n</label>\n", "a<b>c R&D"},
      {"<label>\r\nCam\r\n</label>\r\n", "Cam"},
      {"<label>\n\n</label>\n", ""},
      {"<label> </label>\n", ""},
      {"<label>\nx</label>y\n</label>\n", "x</label>y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    test_input_device device("cam");
    // The flip field after the label shows whether reading stopped at the right place: a label
    // read too far would take it in, and flip would stay off.
    std::istringstream in(std::string("<input_device>\n") + c.text + "<flip>\n1\n</flip>\n</input_device>\n");
    const test::log_capture log;
    device.read_xml(in);
    EXPECT_EQ(device.get_label(), c.label);
    EXPECT_TRUE(device.get_flip()) << "the fields after the label are read";
    EXPECT_EQ(log.count(ERROR), 0);
  }
}

// A slot as the manager writes it, its label's closing line given.
std::string slot_text(int index, const std::string& label_and_closing, bool flip,
                      const std::string& base_closing = "</input_device>") {
  // The label's text goes in unescaped and with its closing line, so a test can damage either. The
  // index also makes the model name, so index 1 gives Cam 1, which the warnings quote.
  return "<input_device>\n\t<index> " + std::to_string(index) + " </index>\n\t<type> 4 </type>\n<name>\nCam " +
         std::to_string(index) + "\n</name>\n<input_device>\n<flip>\n" + (flip ? "1" : "0") +
         "\n</flip>\n<checkerboard>\n0\n</checkerboard>\n<analyze_lt>\n0\n</analyze_lt>\n<label>\n" +
         label_and_closing + "\n" + base_closing +
         "\n <direct_show>\n <deinterlace> 1 </deinterlace>\n <frame_lock> 0 </frame_lock>\n"
         " <pixel_format> 3 </pixel_format>\n </direct_show>\n</input_device>\n";
}

// A closing tag out of place is bad input: one warning names the record it
// was met in (a device within its slot, a slot or the manager's own fields),
// and what follows is read as written.
TEST(input_device_section, a_closing_tag_out_of_place_is_one_warning_naming_the_record) {
  // Changes the first occurrence in a copy of the text. The tag looked for must be there, as
  // replacing at a position that was not found throws.
  const auto replaced = [](std::string text, const std::string& what, const std::string& with) {
    return text.replace(text.find(what), what.size(), with);
  };
  // Puts an undamaged slot 2 after the slot under test and a marker after the section, so that a
  // fault that spreads further shows in one or the other.
  const auto manager_text = [](const std::string& first_slot, const std::string& tail) {
    return "<input_device_manager>\n" + first_slot + slot_text(2, "Right\n</label>", true) + tail +
           "</input_device_manager>\n<next>\n";
  };
  const std::string slot_1 = slot_text(1, "Left\n</label>", false);
  const std::string manager_tail = "\t<auto> 1 </auto>\n";
  struct row {
    const char* what;
    std::string text;
    // The words up to the common ending, which the check below appends. Nested records are named
    // from the outside in: the slot first, then the device within it.
    std::string warning;
    bool whole;  // the manager's section (else one device's base section)
  };
  const row rows[] = {
      {"a base section read alone",
       "<input_device>\n<flip>\n1\n</flp>\n<checkerboard>\n1\n</checkerboard>\n"
       "</input_device>\n<next>\n",
       "input device <input_device> \"cam\": the saved record has \"</flp>\" where </flip> belongs", false},
      {"a base section cut short", "<input_device>\n<flip>\n1\n",
       "input device <input_device> \"cam\": the saved record ends before </flip>", false},
      {"a device within its slot", manager_text(replaced(slot_1, "</checkerboard>", "</checker>"), manager_tail),
       "input device slot 1 \"Cam 1\", input device <direct_show> \"Cam 1\": the saved record has "
       "\"</checker>\" where </checkerboard> belongs",
       true},
      {"a slot's own closing tag",
       manager_text(replaced(slot_1, "</direct_show>\n</input_device>", "</direct_show>\n</input_devic>"),
                    manager_tail),
       "input device slot 1 \"Cam 1\": the saved record has \"</input_devic>\" where </input_device> belongs", true},
      {"the manager's own field", manager_text(slot_1, "\t<auto> 1 </aut>\n"),
       "input device manager <input_device_manager>: the saved record has \"</aut>\" where </auto> belongs", true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const test::log_capture log;
    std::istringstream in(r.text);
    if (r.whole) {
      input_device_manager manager;
      manager.read_xml(in);
      // Both slots must be there wherever the fault was, be it in the device, in the slot or in
      // the manager's own fields.
      EXPECT_EQ(slots(manager), (std::vector<int>{1, 2}));
      ASSERT_NE(manager.get_input_device(2), nullptr);
      EXPECT_EQ(manager.get_input_device(1)->get_label(), "Left");
      EXPECT_EQ(manager.get_input_device(2)->get_label(), "Right") << "the slot after the fault reads whole";
      EXPECT_TRUE(manager.get_input_device(2)->get_flip());
    } else {
      test_input_device device("cam");
      device.read_xml(in);
      // Flip keeps its value although its own closing tag is wrong or absent, because the value
      // was read before the tag was looked at.
      EXPECT_TRUE(device.get_flip()) << "what was read before the fault is kept";
      // The first row has the checkerboard after the damaged tag and must still read it as on. The
      // row cut short has none, so it stays off.
      EXPECT_EQ(device.get_checkerboard(), r.text.find("<checkerboard>") != std::string::npos);
    }
    EXPECT_EQ(log.count(WARNING, r.warning + "; reading goes on"), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
    std::string next;
    // The input that is cut short has no marker, so where reading ended is checked only for the
    // others.
    if (r.text.find("<next>") != std::string::npos) {
      EXPECT_TRUE(in >> next);
      EXPECT_EQ(next, "<next>") << "the section ends where it was written to";
    }
  }
}

// A label whose closing tag is damaged costs only its own slot: the slot
// written after it reads whole, the damage is named once, and what the load
// writes reads back to the same text.
TEST(input_device_section, a_damaged_label_costs_only_its_own_slot) {
  // A damaged closing tag counts as label text, and lines join without their breaks: Left and the
  // misspelt tag become one string. Reading ends at the next closing tag of an input device that
  // stands on its own line. In the third case the inner one has an extra character in front, so
  // the DirectShow lines are taken in as well, up to the slot's own closing tag.
  const struct {
    const char* what;
    std::string slot;
    std::string label;
  } cases[] = {
      {"a misspelt closing tag", slot_text(1, "Left\n</labl>", false), "Left</labl>"},
      {"a closing tag over two lines", slot_text(1, "Left\n</label\n>", false), "Left</label>"},
      {"the device section's closing tag damaged too", slot_text(1, "Left\n</labl>", false, "></input_device>"),
       "Left</labl>></input_device> <direct_show> <deinterlace> 1 </deinterlace> <frame_lock> 0 </frame_lock> "
       "<pixel_format> 3 </pixel_format> </direct_show>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    input_device_manager manager;
    std::istringstream in("<input_device_manager>\n" + c.slot + slot_text(2, "Right\n</label>", true) +
                          "</input_device_manager>\n");
    const test::log_capture log;
    manager.read_xml(in);
    EXPECT_EQ(slots(manager), (std::vector<int>{1, 2}));
    // Both slots are asserted before their devices are used below.
    ASSERT_NE(manager.get_input_device(1), nullptr);
    ASSERT_NE(manager.get_input_device(2), nullptr);
    EXPECT_EQ(manager.get_input_device(1)->get_label(), c.label) << "what was read of it is kept";
    EXPECT_EQ(manager.get_input_device(2)->get_label(), "Right");
    EXPECT_TRUE(manager.get_input_device(2)->get_flip());
    EXPECT_EQ(manager.get_input_device(2)->get_model_name(), "Cam 2");
    // The device is named by its label, and by then the damaged label has been stored, so the
    // warning quotes it. The slot in front is still named by its saved model name.
    EXPECT_EQ(
        log.count(WARNING, "input device slot 1 \"Cam 1\", input device <direct_show> \"" + c.label +
                               "\": the saved record has \"</input_device>\" where </label> belongs; reading goes on"),
        1)
        << "the damaged label is named once " << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
    std::ostringstream first;
    // The stored label now contains tag text. It must be escaped when written, or the second load
    // would stumble over it and the two texts would differ.
    manager.write_xml(first);
    input_device_manager again;
    std::istringstream back(first.str());
    again.read_xml(back);
    std::ostringstream second;
    again.write_xml(second);
    EXPECT_EQ(second.str(), first.str());
  }
}

}  // namespace
}  // namespace oxel::input_device
