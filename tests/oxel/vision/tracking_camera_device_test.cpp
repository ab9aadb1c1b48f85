// Tracking cameras as input devices: one per camera the library lists, each
// owning its camera object, the settings record passing through to it.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <list>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/device/optitrack_settings.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_level.h"
#include "oxel/notification_listener.h"
#include "tests/support/log_capture.h"

#include "tests/support/test_input_device.h"
#include "oxel/device/optitrack.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/picture/picture.h"
#include "oxel/singleton.h"
#include "platform/camera_library/camera_library.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/eventually.h"

namespace oxel::input_device {
namespace {

namespace lib = platform::camera_library;

// The device manager, the two library singletons and the script outlive a single test, so they are
// reset both before and after each one. A test can therefore count devices and frames from
// nothing, even if the one before it stopped at a failed ASSERT.
class tracking_camera_device : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    // One test turns this static switch off, so it has to be turned on again here.
    optitrack_input_device::set_camera_library_enabled(true);
    // Devices go first because removing one releases its camera, which needs the library objects
    // destroyed in the next steps.
    input_device_manager::instance().clear();
    singleton<device::optitrack>::destroy_instance();
    lib::manager::destroy_instance();
    lib::clear_script();
  }
};

// Counts the manager's refresh notifications (the 3D editor creates its cameras on each).
class refresh_counter : public notification_listener {
 public:
  refresh_counter() : notification_listener("INPUT_DEVICE_MANAGER") {}
  // Unsubscribes while this part of the object still exists. In the base destructor
  // on_notification() would no longer reach this override and count would be gone.
  ~refresh_counter() override { unsubscribe(); }
  void on_notification(const notifier*, const std::string& text) override {
    if (text == refresh_notification) ++count;
  }
  std::atomic<int> count{0};
};

TEST_F(tracking_camera_device, a_request_gives_each_camera_without_a_slot_one_at_the_end_of_the_next_scan) {
  // Camera 502 gets a slot by hand below and 501 does not, so the request has one device to create
  // and one to leave alone.
  ASSERT_TRUE(lib::load_script("camera serial=501\ncamera serial=502\n", nullptr));
  singleton<device::optitrack>::get_instance()->set_library_enabled(true);
  input_device_manager& devices = input_device_manager::instance();
  oxel::test::add_test_input_device(0, "capture");
  oxel::test::add_tracking_camera_device(1, "OptiTrack - 502");
  refresh_counter refreshes;
  // Steps the manager until its request flag drops, and gives false if that takes too long. The
  // qualified call picks the update() of io_module itself.
  const auto scan = [&] {
    return test::eventually([&] {
      devices.io::io_module::update();
      return !devices.is_refresh_requested();
    });
  };
  devices.request_optitrack_devices();
  EXPECT_EQ(devices.get_input_devices().size(), 2u) << "nothing before the scan ends";
  ASSERT_TRUE(scan());
  std::vector<std::string> names;
  for (const auto& [id, device] : devices.get_input_devices()) {
    names.push_back(device->get_name());
    if (device->get_name() == "OptiTrack - 501") { EXPECT_GT(id, 1) << "a new slot after the others"; }
  }
  // The existing devices keep their places and the new one comes last, although 501 is listed
  // before 502 by the library.
  EXPECT_EQ(names, (std::vector<std::string>{"capture", "OptiTrack - 502", "OptiTrack - 501"}));
  EXPECT_EQ(refreshes.count, 1);
  // Asked again: every camera has its slot, and the editor is told all the same.
  devices.request_optitrack_devices();
  ASSERT_TRUE(scan());
  EXPECT_EQ(devices.get_input_devices().size(), 3u);
  EXPECT_EQ(refreshes.count, 2);
  // A plain scan creates nothing and tells nothing.
  devices.refresh_device_list();
  ASSERT_TRUE(scan());
  EXPECT_EQ(refreshes.count, 2);
}

TEST_F(tracking_camera_device, the_manager_adds_one_started_device_per_listed_camera) {
  ASSERT_TRUE(lib::load_script("camera serial=501\ncamera serial=502 revision=7\n", nullptr));
  input_device_manager& devices = input_device_manager::instance();
  // Adding cameras with the library off is not an error: it creates nothing and returns 0. The
  // same call gives 2 once the library is on.
  EXPECT_EQ(devices.add_tracking_cameras(), 0) << "the library is off";
  singleton<device::optitrack>::get_instance()->set_library_enabled(true);
  // Id 3 leaves 0 to 2 free. The new devices must still get ids above 3 and not fill the gap.
  oxel::test::add_test_input_device(3, "capture");
  EXPECT_EQ(devices.add_tracking_cameras(), 2);

  std::vector<std::string> names;
  int second_id = -1;
  for (const auto& [id, device] : devices.get_input_devices()) {
    names.push_back(device->get_name());
    if (device->get_name() == "OptiTrack - 502") second_id = id;
    // The capture device is no tracking camera, so the checks on the camera object do not apply to
    // it.
    if (device->get_kind() != tracking_camera_kind) continue;
    EXPECT_GT(id, 3) << "after the devices there are";
    auto* camera_device = as_optitrack_input_device(device.get());
    ASSERT_NE(camera_device, nullptr);
    ASSERT_NE(camera_device->get_camera(), nullptr);
    EXPECT_TRUE(camera_device->get_camera()->is_started());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"capture", "OptiTrack - 501", "OptiTrack - 502"}));

  // The record reaches the camera: exposure 400 on revision 7 is sent as 20.
  // Found by its name: the ids follow whatever devices the process made before.
  auto* second = as_optitrack_input_device(devices.get_input_device(second_id).get());
  ASSERT_NE(second, nullptr);
  // The library lists its cameras in the order of the script, so entry 1 is serial 502.
  lib::camera* camera = lib::manager::get_camera(lib::manager::camera_list()[1].uid);
  // Drops the calls made while the camera was started, so that the list below holds only what the
  // new record causes.
  camera->clear_calls();
  device::optitrack_settings settings = second->get_camera_settings();
  EXPECT_EQ(settings.revision, 7);
  settings.exposure = 400.0f;
  second->set_camera_settings(settings);
  std::vector<lib::camera_call> sent;
  for (const lib::camera_call& call : camera->calls())
    if (call.name != "status_ring" && call.name != "led" && call.name != "numeric") sent.push_back(call);
  // A single call is expected: the record was read from the camera and changed in one field, so
  // the other fields are not sent again.
  EXPECT_EQ(sent, (std::vector<lib::camera_call>{{"exposure", {20}}})) << "the status lights' steps aside";
  // The record keeps the value it was given, 400, and not the 20 that went to the camera.
  EXPECT_FLOAT_EQ(second->get_camera_settings().exposure, 400.0f);

  // The camera object belongs to the library and not to the device, so the pointer is still used
  // after the device is gone.
  devices.clear();
  EXPECT_FALSE(camera->is_started()) << "a removed device releases its camera";
}

TEST_F(tracking_camera_device, the_cameras_markers_and_buffered_frames_reach_the_device) {
  // A 160 x 120 camera (focal length 160) and a marker 20 pixels right of
  // and 8 pixels above the centre.
  ASSERT_TRUE(lib::load_script("camera serial=601 width=160 height=120 f=160\nmarker x=0.25 y=-0.1 z=2\n", nullptr));
  singleton<device::optitrack>::get_instance()->set_library_enabled(true);
  input_device_manager& devices = input_device_manager::instance();
  ASSERT_EQ(devices.add_tracking_cameras(), 1);
  auto* camera_device = as_optitrack_input_device(devices.get_input_devices().begin()->second.get());
  ASSERT_NE(camera_device, nullptr);
  // Buffering is switched on before the first frame, as the test expects that very frame in the
  // buffer.
  camera_device->set_frame_buffering(2);
  lib::manager::advance();
  // The frame reaches the camera object some time after advance(), so the test waits for its id
  // before it looks at any result.
  ASSERT_TRUE(test::eventually([&] { return camera_device->get_camera()->get_last_frame_id() == 1; }));
  EXPECT_TRUE(camera_device->get_marker_positions().empty()) << "until the device's step";
  camera_device->update();
  const std::vector<math::vector<2, double>> markers = camera_device->get_marker_positions();
  ASSERT_EQ(markers.size(), 1u);
  // The marker projects to column 80 + 160 * 0.25 / 2 = 100 and row 60 - 160 * 0.1 / 2 = 52.
  // Positions are fractions of the picture with y pointing up: x = 100 / 160 = 0.625 and y = 1 -
  // 52 / 120 = 0.567.
  EXPECT_NEAR(markers[0].x(), 100.0 / 160.0, 1e-6);
  EXPECT_NEAR(markers[0].y(), 1.0 - 52.0 / 120.0, 1e-6);

  std::vector<device::optitrack_picture> frames;
  EXPECT_EQ(camera_device->copy_buffered_frames(&frames), 1u);
  ASSERT_EQ(frames.size(), 1u);
  // The buffered frame has one byte per pixel, row by row, so row 52, column 100 is byte 8420.
  // at() throws if the frame is smaller than that.
  EXPECT_EQ(frames[0].bytes.at(52u * 160u + 100u), 255) << "the disc in the buffered frame";
  // The first copy emptied the buffer, so a second one without a new frame finds nothing.
  EXPECT_EQ(camera_device->copy_buffered_frames(&frames), 0u);
}

TEST_F(tracking_camera_device, the_device_copies_the_cameras_newest_picture_and_none_without_a_camera) {
  // The marker 20 pixels right of and 8 pixels above the centre of a
  // 160 x 120 picture: a bright disc around (100, 52), dark elsewhere.
  ASSERT_TRUE(lib::load_script("camera serial=602 width=160 height=120 f=160\nmarker x=0.25 y=-0.1 z=2\n", nullptr));
  singleton<device::optitrack>::get_instance()->set_library_enabled(true);
  input_device_manager& devices = input_device_manager::instance();
  ASSERT_EQ(devices.add_tracking_cameras(), 1);
  input_device* device = devices.get_input_devices().begin()->second.get();
  auto* camera_device = as_optitrack_input_device(device);
  ASSERT_NE(camera_device, nullptr);
  // Starts with 4 x 4 x 3 = 48 bytes of content, so that the check for an empty picture shows the
  // call cleared it.
  picture<3> copy(4, 4, std::vector<std::uint8_t>(48, 9));
  EXPECT_TRUE(device->get_picture(copy)) << "a camera answers even before its first picture";
  EXPECT_TRUE(copy.empty());
  lib::manager::advance();
  ASSERT_TRUE(test::eventually([&] { return camera_device->get_camera()->get_last_frame_id() == 1; }));
  ASSERT_TRUE(device->get_picture(copy));
  ASSERT_EQ(copy.width(), 160);
  ASSERT_EQ(copy.height(), 120);
  EXPECT_EQ(copy.byte_count(), 160u * 120u * 3u);
  // The camera's grey value is repeated in all three channels. The dark sample at (10, 110) lies
  // 90 columns and 58 rows from the disc's centre.
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(copy.get_value(100, 52, c), 255) << "the disc, channel " << c;
    EXPECT_EQ(copy.get_value(10, 110, c), 0) << "away from it, channel " << c;
  }

  auto without = oxel::test::add_tracking_camera_device(9, "OptiTrack - 78");
  ASSERT_NE(as_optitrack_input_device(without.get()), nullptr);
  // The result tells the two cases apart: a camera without a frame gives true and an empty
  // picture, a device without a camera gives false and does not touch the caller's picture.
  EXPECT_FALSE(without->get_picture(copy));
  EXPECT_EQ(copy.width(), 160) << "left as it was";
}

TEST_F(tracking_camera_device, a_device_without_a_camera_keeps_its_record) {
  auto device = oxel::test::add_tracking_camera_device(9, "OptiTrack - 77");
  auto* camera_device = as_optitrack_input_device(device.get());
  ASSERT_NE(camera_device, nullptr);
  EXPECT_EQ(camera_device->get_camera(), nullptr);
  device::optitrack_settings settings;
  settings.ring_light_mode = 2;
  // With no camera to hold the settings the device stores them itself, so a slot whose camera is
  // absent does not lose them.
  camera_device->set_camera_settings(settings);
  EXPECT_EQ(camera_device->get_camera_settings().ring_light_mode, 2);
  // Without a camera: no records (the list left as it was), no upload, no flag.
  std::vector<device::optitrack_picture> frames(1);
  frames[0].bytes = {7};
  EXPECT_EQ(camera_device->copy_buffered_frames(&frames), 0u);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].bytes, std::vector<std::uint8_t>{7});
  gl::texture_rectangle texture;
  EXPECT_FALSE(camera_device->upload(texture));
  EXPECT_FALSE(camera_device->get_camera_flag());
  EXPECT_FALSE(camera_device->is_capturing());
  // The per-frame step has to work without a camera too, as the manager may hold such slots. The
  // lists asked for afterwards are empty.
  camera_device->update();
  EXPECT_TRUE(camera_device->get_marker_positions().empty());
  EXPECT_TRUE(camera_device->get_video_modes().empty());
  EXPECT_DOUBLE_EQ(camera_device->get_light_level(17), vision::lt_analyzer::min_search_radius);
}

TEST_F(tracking_camera_device, the_camera_flag_is_the_picture_mode_that_video_mode_7_clears) {
  ASSERT_TRUE(lib::load_script("camera serial=611 width=32 height=24\n", nullptr));
  singleton<device::optitrack>::get_instance()->set_library_enabled(true);
  input_device_manager& devices = input_device_manager::instance();
  ASSERT_EQ(devices.add_tracking_cameras(), 1);
  auto* camera_device = as_optitrack_input_device(devices.get_input_devices().begin()->second.get());
  ASSERT_NE(camera_device, nullptr);
  EXPECT_TRUE(camera_device->get_camera_flag()) << "set when the camera is made";
  EXPECT_TRUE(camera_device->is_capturing()) << "the lighting effects take it";
  device::optitrack_settings settings = camera_device->get_camera_settings();
  // Each mode expects the opposite of the flag before it, starting from the true checked above. A
  // call that left the flag unchanged would therefore fail at every step.
  for (const auto& [mode, flag] : {std::pair{7, false}, std::pair{2, true}, std::pair{7, false}, std::pair{1, true}}) {
    settings.mode = mode;
    camera_device->set_camera_settings(settings);
    EXPECT_EQ(camera_device->get_camera_flag(), flag) << "mode " << mode;
    EXPECT_EQ(camera_device->is_capturing(), flag) << "mode " << mode;
  }
}

TEST_F(tracking_camera_device, a_device_reports_its_picture_size_and_clamps_its_light_threshold) {
  auto device = oxel::test::add_test_input_device(4, "capture");
  EXPECT_EQ(device->get_width(), 0);
  // Four bytes per pixel: 6 * 2 * 4 = 48. The device has no size of its own and reports 0 until a
  // frame gives it one.
  const std::vector<std::uint8_t> frame(6 * 2 * 4, 128);
  device->set_frame(6, 2, frame.data());
  EXPECT_EQ(device->get_width(), 6);
  EXPECT_EQ(device->get_height(), 2);
  struct threshold_case {
    double given;
    double kept;
  };
  // The threshold is kept within 0 to 1. NaN needs its own case: all comparisons with it are
  // false, so a plain clamp would hand it through. It has to become 0, and as NaN equals nothing,
  // the exact comparison would catch it.
  const threshold_case cases[] = {{0.25, 0.25}, {1.5, 1.0}, {-0.2, 0.0}, {std::nan(""), 0.0}};
  for (const threshold_case& c : cases) {
    device->set_light_threshold(c.given);
    EXPECT_EQ(device->get_light_threshold(), c.kept) << c.given;
  }
}

TEST_F(tracking_camera_device, three_markers_follow_the_tracked_lights_as_records_from_id_10000) {
  // With f = 160 and z = 2, an offset of 0.2 is 16 pixels. The discs are centred at (80, 60), (96,
  // 60) and (80, 76), so they stay apart as three markers.
  ASSERT_TRUE(lib::load_script("camera serial=611 width=160 height=120 f=160\nmarker x=0 y=0 z=2\n"
                               "marker x=0.2 y=0 z=2\nmarker x=0 y=0.2 z=2\n",
                               nullptr));
  singleton<device::optitrack>::get_instance()->set_library_enabled(true);
  input_device_manager& devices = input_device_manager::instance();
  ASSERT_EQ(devices.add_tracking_cameras(), 1);
  auto* camera_device = as_optitrack_input_device(devices.get_input_devices().begin()->second.get());
  ASSERT_NE(camera_device, nullptr);
  lib::manager::advance();
  ASSERT_TRUE(test::eventually([&] { return camera_device->get_camera()->get_last_frame_id() == 1; }));
  // The number of decoded lights is taken as it comes and not assumed. The marker records follow
  // the lights in the list, so it is also the index of the first marker.
  const std::size_t lights = camera_device->get_camera()->get_lights().size();
  const std::vector<vision::light_tracker> objects = camera_device->get_tracked_objects(true);
  ASSERT_EQ(objects.size(), lights + 3);
  for (int i = 0; i < 3; ++i) {
    // Ids from 10000 upwards and a score of -1 set the marker records apart from decoded lights in
    // the same list.
    EXPECT_EQ(objects[lights + i].id, 10000 + i);
    EXPECT_FLOAT_EQ(objects[lights + i].reserved_score, -1.0f);
  }
  // With false the marker records are left out and only the lights remain.
  EXPECT_EQ(camera_device->get_tracked_objects(false).size(), lights);
  // The calibration's view: the markers without beacon decoding, the
  // decoded lights alone with it.
  std::vector<vision::light_tracker> seen;
  device::optitrack_settings settings = camera_device->get_camera_settings();
  settings.analyze = false;
  camera_device->set_camera_settings(settings);
  camera_device->get_lights(&seen, true);
  EXPECT_EQ(seen.size(), lights + 3);
  settings.analyze = true;
  camera_device->set_camera_settings(settings);
  // seen still holds the records of the first call. The size checked below holds only if
  // get_lights() replaces the list and does not append to it.
  camera_device->get_lights(&seen, true);
  EXPECT_EQ(seen.size(), camera_device->get_camera()->get_lights().size()) << "no marker records";
}

TEST(optitrack_texts, settings_read_in_any_order_keep_missing_fields_and_presets_keep_their_line_breaks) {
  const device::optitrack_settings defaults;
  // A device made from a name alone has no camera and must start with the defaults of the record.
  // The values after it pin those defaults, since fields missing from a text fall back on them.
  EXPECT_EQ(optitrack_input_device("no camera").get_camera_settings(), defaults);
  EXPECT_EQ(defaults.mode, 2);
  EXPECT_TRUE(defaults.filter);
  EXPECT_EQ(defaults.exposure, 500.0f);
  EXPECT_EQ(defaults.threshold, 200.0f);
  EXPECT_EQ(defaults.rate, 240);
  EXPECT_EQ(defaults.lens_correction, 1);
  EXPECT_EQ(defaults.lens_K1, -10.0);
  device::optitrack_settings read;
  // Differs from the default of 240, so the check below can tell a field that was kept from one
  // that was reset.
  read.rate = 120;
  // The tags are matched by name: <exp> comes before <mode> here, and most fields are absent.
  std::istringstream text(" <optitrack_settings>\n <exp> 800 </exp>\n <mode> 4 </mode>\n <agc> 1 </agc>\n"
                          " </optitrack_settings>\n");
  device::read_optitrack_settings(text, read);
  EXPECT_EQ(read.rate, 120) << "no <rate>: kept";
  EXPECT_EQ(read.exposure, 800.0f);
  EXPECT_EQ(read.mode, 4);
  EXPECT_TRUE(read.agc);
  std::istringstream other("<other>\n");
  device::read_optitrack_settings(other, read);
  // Position 0 also shows that the stream is still good, as tellg() gives -1 on a failed one. The
  // caller can try another reader on the same text.
  EXPECT_EQ(other.tellg(), 0) << "another text stays where it was";

  // The line break inside the name is the hard part: a reader that stops at the end of the first
  // line would return "Stage left" and read the settings from the wrong place.
  device::optitrack_preset preset(3, "Stage left\nlow light");
  preset.settings.threshold = 90.0f;
  std::stringstream written;
  device::write_optitrack_preset(written, preset);
  // Starts with an id and a name unlike the written ones, so both have to come from the text. The
  // threshold of 90 does the same for the settings, whose default is 200.
  device::optitrack_preset back(-1, "");
  device::read_optitrack_preset(written, back);
  EXPECT_EQ(back.id, 3);
  EXPECT_EQ(back.name, "Stage left\nlow light");
  EXPECT_EQ(back.settings, preset.settings);
}

TEST_F(tracking_camera_device, without_the_camera_library_a_saved_slot_keeps_its_name_and_section_and_no_camera) {
  // The script does list a camera, so the empty list below is due to the switch and not to a
  // missing camera.
  ASSERT_TRUE(lib::load_script("camera serial=621\n", nullptr));
  optitrack_input_device::set_camera_library_enabled(false);
  const test::log_capture log;
  EXPECT_TRUE(optitrack_input_device::list_cameras().empty());
  EXPECT_EQ(log.count(ERROR, "optitrack_input_device NOT ENABLE"), 1);
  // Mode 4 differs from the default of 2, so finding it again shows that the section was read,
  // kept and written.
  const std::string camera_section =
      "<optitrack_v2>\n<camera_settings>\n <optitrack_settings>\n <mode> 4 </mode>\n </optitrack_settings>\n"
      "\n</camera_settings>\n<presets>\n</presets>\n</optitrack_v2>\n";
  std::istringstream project("<input_device_manager>\n<input_device>\n\t<index> 0 </index>\n\t<type> 7 </type>\n"
                             "<name>\nOptiTrack - 621\n</name>\n<input_device>\n</input_device>\n" +
                             camera_section + "</input_device>\n</input_device_manager>\n");
  input_device_manager& devices = input_device_manager::instance();
  devices.read_xml(project);
  // The <index> in the text becomes the id under which the manager keeps the slot.
  auto* camera_device = as_optitrack_input_device(devices.get_input_device(0).get());
  ASSERT_NE(camera_device, nullptr);
  EXPECT_EQ(camera_device->get_model_name(), "OptiTrack - 621");
  EXPECT_EQ(camera_device->get_camera(), nullptr);
  // The error is logged once for the slot, and reading goes on: the device exists with its name
  // and settings but without a camera.
  EXPECT_EQ(log.count(ERROR, "Cannot init OptiTrack camera, device is not enabled."), 1);
  EXPECT_EQ(camera_device->get_camera_settings().mode, 4);
  gl::texture_rectangle texture;
  EXPECT_FALSE(camera_device->upload(texture)) << "no picture";
  std::ostringstream saved;
  // Saving has to write the settings back even though no camera ever received them. Otherwise
  // opening and saving a project without the library would lose them.
  camera_device->write_xml(saved);
  EXPECT_NE(saved.str().find("<optitrack_v2>\n<camera_settings>\n <optitrack_settings>\n <mode> 4 </mode>\n"),
            std::string::npos)
      << saved.str();
}

// A project is read before the program switches the library on: its camera
// slot connects when the manager adds the listed cameras, takes no second
// slot, tells the editor, and the camera gets the slot's video mode.
TEST_F(tracking_camera_device, a_slot_read_before_the_library_is_on_connects_with_its_settings_once_cameras_are_added) {
  ASSERT_TRUE(lib::load_script("camera serial=641\n", nullptr));
  std::istringstream project("<input_device_manager>\n<input_device>\n\t<index> 0 </index>\n\t<type> 7 </type>\n"
                             "<name>\nOptiTrack - 641\n</name>\n<optitrack_v2>\n<camera_settings>\n"
                             " <optitrack_settings>\n <mode> 1 </mode>\n </optitrack_settings>\n\n</camera_settings>\n"
                             "</optitrack_v2>\n</input_device>\n</input_device_manager>\n");
  input_device_manager& devices = input_device_manager::instance();
  devices.read_xml(project);
  auto* camera_device = as_optitrack_input_device(devices.get_input_device(0).get());
  ASSERT_NE(camera_device, nullptr);
  EXPECT_FALSE(camera_device->is_open()) << "the library is off";
  // Switching the library on does not connect the slot by itself; add_tracking_cameras() does that
  // below.
  singleton<device::optitrack>::get_instance()->set_library_enabled(true);
  // Created after the project is read, so it counts only what adding the cameras sends.
  refresh_counter refreshes;
  // The result counts new slots, not connected cameras. It is 0 here although the call opens the
  // camera, so the refresh notification is what tells of the change.
  EXPECT_EQ(devices.add_tracking_cameras(), 0) << "the camera has its slot";
  EXPECT_EQ(devices.get_input_devices().size(), 1u);
  EXPECT_TRUE(camera_device->is_open());
  EXPECT_EQ(refreshes.count, 1);
  lib::camera* camera = lib::manager::get_camera(lib::manager::camera_list()[0].uid);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->video_type(), 1) << "the slot's grayscale mode";
  // The text gives no rate and the record's default is 240, so the 30 is set on the way to
  // grayscale mode and not read from the project.
  EXPECT_EQ(camera_device->get_camera_settings().rate, 30);
  // Added again: the open slot is left as it is, and nothing is told.
  EXPECT_EQ(devices.add_tracking_cameras(), 0);
  EXPECT_TRUE(camera_device->is_open());
  EXPECT_EQ(refreshes.count, 1);
}

// The camera's page: its items and ranges, slider values of whole-number
// fields truncated, and the presets' "Save" (confirmed) and "Load".
class tracking_camera_panel : public tracking_camera_device {
 protected:
  // An item's id is base plus its offset. The container takes base - 1, outside the offsets the
  // page uses.
  static constexpr int base = 10152050;
  void SetUp() override {
    tracking_camera_device::SetUp();
    // A new interface for each test, so that no item or message box of an earlier one can answer
    // to the same ids.
    singleton<oglui::oglui_interface>::destroy_instance();
    controls = new oglui::widget("", base - 1, true, false, true);
    oglui::test::ui().add_container(controls);
  }
  void TearDown() override {
    // The interface goes before the devices, the reverse of the order in which they were set up.
    singleton<oglui::oglui_interface>::destroy_instance();
    tracking_camera_device::TearDown();
  }
  // Gives null when the script fails or does not yield exactly one device, as ASSERT macros work
  // only in functions that return void. Callers have to check the result. The pointer is valid as
  // long as the manager holds the device.
  optitrack_input_device* camera_device() {
    if (!lib::load_script("camera serial=631\n", nullptr)) return nullptr;
    singleton<device::optitrack>::get_instance()->set_library_enabled(true);
    if (input_device_manager::instance().add_tracking_cameras() != 1) return nullptr;
    return as_optitrack_input_device(input_device_manager::instance().get_input_devices().begin()->second.get());
  }
  template <class T>
  T* item(int offset, int type) {
    // Null both when no item has this id and type and when the item is of another class, so
    // callers check it before use.
    return dynamic_cast<T*>(oglui::test::ui().get_item(base + offset, type));
  }
  // Only the id is set. The caller adds d_value for a slider or i_value for a combo; a button
  // needs neither.
  static oglui::event event(int offset) {
    oglui::event e;
    e.id = base + offset;
    return e;
  }
  oglui::widget* controls = nullptr;
};

TEST_F(tracking_camera_panel, the_items_stand_at_their_ids_and_sliders_set_whole_numbers_truncated) {
  optitrack_input_device* device = camera_device();
  ASSERT_NE(device, nullptr);
  device->build_ui(controls, base);
  struct slider_case {
    int offset;
    const char* label;
    double min, max;
  };
  // The offsets are part of the contract, since on_ui_event() recognises an item by its id alone.
  // They do not follow the order on the page.
  const slider_case sliders[] = {{4, "IR Power", 0, 30},         {5, "Exposure", 0, 16000},
                                 {16, "Gain", 0, 7},             {6, "Threshold", 0, 255},
                                 {22, "distortion K1", -2, 2},   {23, "distortion K2", -2, 2},
                                 {24, "distortion K3", -2, 2},   {14, "Window Size", 0.0001, 1},
                                 {15, "Smoothness", 0, 1},       {21, "Extrapolation (ms)", 0, 200},
                                 {12, "Frame Rate", 30, 250}};
  for (const slider_case& c : sliders) {
    auto* slider = item<oglui::slider>(c.offset, oglui::type_slider);
    ASSERT_NE(slider, nullptr) << c.label;
    EXPECT_EQ(slider->get_label(), c.label);
    EXPECT_DOUBLE_EQ(slider->get_min_value(), c.min) << c.label;
    EXPECT_DOUBLE_EQ(slider->get_max_value(), c.max) << c.label;
  }
  const std::pair<int, const char*> toggles[] = {{3, "IR Filter"}, {7, "High-Power LED"}, {8, "Continuous LED"},
                                                 {10, "AEC"},      {9, "AGC"},             {13, "Track Ostrels"}};
  for (const auto& [offset, label] : toggles) {
    // An ASSERT and not an EXPECT, because the next line uses the item without checking it.
    ASSERT_NE(item<oglui::item>(offset, oglui::type_toggle), nullptr) << label;
    EXPECT_EQ(item<oglui::item>(offset, oglui::type_toggle)->get_label(), label);
  }
  auto* lens = item<oglui::combo>(11, oglui::type_combo);
  ASSERT_NE(lens, nullptr);
  EXPECT_EQ(lens->get_selected_name(), "distortion optitrack");
  auto* modes = item<oglui::combo>(2, oglui::type_combo);
  ASSERT_NE(modes, nullptr);
  // A monochrome camera's modes, as the device lists them and the box offers them.
  const std::vector<std::pair<std::string, int>> mono = {{"Object - black", 7}, {"Precision", 4}, {"Segment", 0},
                                                         {"Grayscale", 1},      {"Object", 2},    {"MJPEG", 6}};
  std::vector<std::pair<std::string, int>> listed, offered;
  // Compared as lists, so the order counts as well as the values. The ids are not ascending, which
  // means that a position in the box is not a mode value.
  for (const device::optitrack_video_mode& mode : device->get_video_modes()) listed.emplace_back(mode.name, mode.value);
  for (int i = 0; i < modes->get_item_count(); ++i) offered.emplace_back(modes->get_item(i)->name, modes->get_item(i)->id);
  EXPECT_EQ(listed, mono);
  EXPECT_EQ(offered, mono);
  auto* presets = item<oglui::combo>(17, oglui::type_combo);
  ASSERT_NE(presets, nullptr);
  EXPECT_EQ(presets->get_item_count(), static_cast<int>(device->get_camera()->get_presets().size()));
  EXPECT_EQ(item<oglui::item>(18, oglui::type_button)->get_label(), "Save");
  EXPECT_EQ(item<oglui::item>(20, oglui::type_button)->get_label(), "Load");

  oglui::event gain = event(16);
  // Rounding would give 4 here and 121 for the rate below; the expected values are 3 and 120. The
  // exposure is not a whole-number field and keeps its 812.5.
  gain.d_value = 3.7;
  device->on_ui_event(gain);
  oglui::event rate = event(12);
  rate.d_value = 120.9;
  device->on_ui_event(rate);
  oglui::event exposure = event(5);
  exposure.d_value = 812.5;
  device->on_ui_event(exposure);
  oglui::event lens_mode = event(11);
  lens_mode.i_value = 2;
  device->on_ui_event(lens_mode);
  // Read from the camera itself and only after all four events. Each event must therefore have
  // changed its own field and left the results of the earlier ones in place.
  const device::optitrack_settings applied = device->get_camera()->get_settings();
  EXPECT_EQ(applied.gain, 3);
  EXPECT_EQ(applied.rate, 120);
  EXPECT_FLOAT_EQ(applied.exposure, 812.5f);
  EXPECT_EQ(applied.lens_correction, 2);
}

TEST_F(tracking_camera_panel, save_asks_before_it_overwrites_the_current_preset_and_load_rebuilds_the_page) {
  optitrack_input_device* device = camera_device();
  ASSERT_NE(device, nullptr);
  device::optitrack_camera* camera = device->get_camera();
  device->build_ui(controls, base);
  const test::log_capture log;
  // No preset is selected, so "Save" has nothing to overwrite: it logs an error and opens no
  // message box.
  camera->set_current_preset(-1);
  device->on_ui_event(event(18));
  EXPECT_EQ(log.count(ERROR, "Invalid preset selection."), 1);
  EXPECT_TRUE(oglui::test::ui().get_modal_containers().empty());

  ASSERT_FALSE(camera->get_presets().empty());
  // A copy and not a reference, because the preset in the camera is overwritten below and the old
  // values are needed for the comparison.
  const device::optitrack_preset first = camera->get_presets().front();
  oglui::event choose = event(17);
  // The combo hands over the preset's id. Choosing one makes it current, which decides where
  // "Save" writes.
  choose.i_value = first.id;
  device->on_ui_event(choose);
  EXPECT_EQ(camera->get_current_preset(), first.id);
  oglui::event exposure = event(5);
  // Moves the camera's exposure 100 away from the stored preset, so the moment at which the preset
  // changes can be seen.
  exposure.d_value = first.settings.exposure + 100;
  device->on_ui_event(exposure);
  device->on_ui_event(event(18));
  ASSERT_EQ(oglui::test::ui().get_modal_containers().size(), 1u);
  auto* box = dynamic_cast<oglui::message_box*>(oglui::test::ui().get_modal_containers().front());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->get_message(),
            "You are about to override the camera's preset '" + first.name + "'. Do you want to continue ?");
  EXPECT_EQ(box->get_buttons()[0].label, "Yes");
  EXPECT_EQ(box->get_buttons()[1].label, "Cancel");
  EXPECT_FLOAT_EQ(camera->get_preset(first.id).settings.exposure, first.settings.exposure) << "not before the answer";
  // The answer comes back through the same on_ui_event(): the button carries the event that
  // confirms the save. Sending it directly stands for a click on "Yes".
  device->on_ui_event(box->get_buttons()[0].event);
  EXPECT_FLOAT_EQ(camera->get_preset(first.id).settings.exposure, first.settings.exposure + 100);

  // Without presets "Load" applies nothing and the page is built again.
  camera->clear_presets();
  // Kept only to compare addresses. The page replaces its items when it is built again, so this
  // one must not be used after the event.
  oglui::item* before = item<oglui::item>(5, oglui::type_slider);
  const device::optitrack_settings kept = camera->get_settings();
  device->on_ui_event(event(20));
  EXPECT_EQ(camera->get_settings(), kept);
  EXPECT_NE(item<oglui::item>(5, oglui::type_slider), before) << "rebuilt";
  // The box was filled from the presets as they are now, which is none, so the page does not show
  // the old list.
  EXPECT_EQ(item<oglui::combo>(17, oglui::type_combo)->get_item_count(), 0);
}

TEST_F(tracking_camera_device, an_older_section_reads_its_correction_and_is_written_back_in_the_current_form) {
  ASSERT_TRUE(lib::load_script("camera serial=641 width=160 height=120 f=160\nmarker x=0 y=0 z=2\n", nullptr));
  singleton<device::optitrack>::get_instance()->set_library_enabled(true);
  input_device_manager& devices = input_device_manager::instance();
  ASSERT_EQ(devices.add_tracking_cameras(), 1);
  auto* device = as_optitrack_input_device(devices.get_input_devices().begin()->second.get());
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->get_marker_points().empty()) << "no frame yet";
  // The older section has its own tag and calls the lens setting <correction>. The unknown <odd>
  // between the fields must be skipped without losing those after it.
  std::istringstream older("<input_device>\n</input_device>\n<optitrack>\n<exp> 900 </exp>\n<odd> 1 </odd>\n"
                           "<correction> 2 </correction>\n<rate> 100 </rate>\n</optitrack>\n");
  device->read_xml(older);
  EXPECT_EQ(device->get_camera_settings().lens_correction, 2);
  EXPECT_FLOAT_EQ(device->get_camera_settings().exposure, 900.0f);
  EXPECT_EQ(device->get_camera_settings().rate, 100);
  EXPECT_FALSE(device->get_camera()->get_presets().empty()) << "the older form holds no presets";
  std::ostringstream saved;
  device->write_xml(saved);
  EXPECT_NE(saved.str().find("<optitrack_v2>\n<camera_settings>\n <optitrack_settings>\n"), std::string::npos);
  EXPECT_NE(saved.str().find(" <lens_correction> 2 </lens_correction>\n"), std::string::npos) << saved.str();
  // The opening bracket belongs to the search text, so <lens_correction> does not match and only
  // the older tag would be found.
  EXPECT_EQ(saved.str().find("<correction>"), std::string::npos);

  // The current form does list presets, so an empty list is taken at its word, unlike the older
  // section, which leaves the presets alone. There is no <camera_settings> here.
  std::istringstream cleared("<input_device>\n</input_device>\n<optitrack_v2>\n<presets>\n</presets>\n</optitrack_v2>\n");
  device->read_xml(cleared);
  EXPECT_TRUE(device->get_camera()->get_presets().empty()) << "an empty list clears the presets";

  // The oldest kept marker list, the camera's buffer left as it was.
  lib::manager::advance();
  ASSERT_TRUE(test::eventually([&] { return device->get_camera()->get_last_frame_id() == 1; }));
  // The second frame is requested only after the first has arrived, so the ids go from 1 to 2 and
  // the history gets a list for each frame.
  lib::manager::advance();
  ASSERT_TRUE(test::eventually([&] { return device->get_camera()->get_last_frame_id() == 2; }));
  std::list<std::vector<device::optitrack_point>> kept;
  // With false the history is copied and stays in the camera. front() is the oldest list, the one
  // get_marker_points() must return.
  device->get_camera()->take_point_history(&kept, false);
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(device->get_marker_points(), kept.front());
  ASSERT_EQ(device->get_marker_points().size(), 1u);
  // A marker at x = 0 projects to column 80 of 160, which is 0.5 as a fraction of the width.
  EXPECT_NEAR(device->get_marker_points()[0][0], 0.5, 0.01);
  std::list<std::vector<device::optitrack_point>> after;
  // Read a second time after the calls to get_marker_points(): an equal size shows that they did
  // not remove a list.
  device->get_camera()->take_point_history(&after, false);
  EXPECT_EQ(after.size(), kept.size()) << "nothing taken from the camera";
}

}  // namespace
}  // namespace oxel::input_device
