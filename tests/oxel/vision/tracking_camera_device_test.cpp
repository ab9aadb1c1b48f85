// Tracking cameras as input devices: one per camera the library lists, each
// owning its camera object, the settings record passing through to it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/device/optitrack_settings.h"
#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

#include "tests/support/test_input_device.h"
#include "oxel/device/optitrack.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/singleton.h"
#include "platform/camera_library/camera_library.h"
#include "tests/support/eventually.h"

namespace oxel::input_device {
namespace {

namespace lib = platform::camera_library;

class tracking_camera_device : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    optitrack_input_device::set_camera_library_enabled(true);
    input_device_manager::instance().clear();
    singleton<device::optitrack>::destroy_instance();
    lib::manager::destroy_instance();
    lib::clear_script();
  }
};

TEST_F(tracking_camera_device, the_manager_adds_one_started_device_per_listed_camera) {
  ASSERT_TRUE(lib::load_script("camera serial=501\ncamera serial=502 revision=7\n", nullptr));
  input_device_manager& devices = input_device_manager::instance();
  EXPECT_EQ(devices.add_tracking_cameras(), 0) << "the library is off";
  singleton<device::optitrack>::get_instance()->set_library_enabled(true);
  oxel::test::add_test_input_device(3, "capture");
  EXPECT_EQ(devices.add_tracking_cameras(), 2);

  std::vector<std::string> names;
  for (const auto& [id, device] : devices.get_input_devices()) {
    names.push_back(device->get_name());
    if (device->get_kind() != tracking_camera_kind) continue;
    EXPECT_GT(id, 3) << "after the devices there are";
    auto* camera_device = as_optitrack_input_device(device.get());
    ASSERT_NE(camera_device, nullptr);
    ASSERT_NE(camera_device->get_camera(), nullptr);
    EXPECT_TRUE(camera_device->get_camera()->is_started());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"capture", "OptiTrack - 501", "OptiTrack - 502"}));

  // The record reaches the camera: exposure 400 on revision 7 is sent as 20.
  auto* second = as_optitrack_input_device(devices.get_input_device(5).get());
  ASSERT_NE(second, nullptr);
  lib::camera* camera = lib::manager::get_camera(lib::manager::camera_list()[1].uid);
  camera->clear_calls();
  device::optitrack_settings settings = second->get_camera_settings();
  EXPECT_EQ(settings.revision, 7);
  settings.exposure = 400.0f;
  second->set_camera_settings(settings);
  std::vector<lib::camera_call> sent;
  for (const lib::camera_call& call : camera->calls())
    if (call.name != "status_ring" && call.name != "led" && call.name != "numeric") sent.push_back(call);
  EXPECT_EQ(sent, (std::vector<lib::camera_call>{{"exposure", {20}}})) << "the status lights' steps aside";
  EXPECT_FLOAT_EQ(second->get_camera_settings().exposure, 400.0f);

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
  camera_device->set_frame_buffering(2);
  lib::manager::advance();
  ASSERT_TRUE(test::eventually([&] { return camera_device->get_camera()->get_last_frame_id() == 1; }));
  EXPECT_TRUE(camera_device->get_marker_positions().empty()) << "until the device's step";
  camera_device->update();
  const std::vector<math::vector<2, double>> markers = camera_device->get_marker_positions();
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_NEAR(markers[0].x(), 100.0 / 160.0, 1e-6);
  EXPECT_NEAR(markers[0].y(), 1.0 - 52.0 / 120.0, 1e-6);

  std::vector<device::optitrack_picture> frames;
  EXPECT_EQ(camera_device->copy_buffered_frames(&frames), 1u);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].bytes.at(52u * 160u + 100u), 255) << "the disc in the buffered frame";
  EXPECT_EQ(camera_device->copy_buffered_frames(&frames), 0u);
}

TEST_F(tracking_camera_device, a_device_without_a_camera_keeps_its_record) {
  auto device = oxel::test::add_tracking_camera_device(9, "OptiTrack - 77");
  auto* camera_device = as_optitrack_input_device(device.get());
  ASSERT_NE(camera_device, nullptr);
  EXPECT_EQ(camera_device->get_camera(), nullptr);
  device::optitrack_settings settings;
  settings.ring_light_mode = 2;
  camera_device->set_camera_settings(settings);
  EXPECT_EQ(camera_device->get_camera_settings().ring_light_mode, 2);
  std::vector<device::optitrack_picture> frames;
  EXPECT_EQ(camera_device->copy_buffered_frames(&frames), 0u);
  camera_device->update();
  EXPECT_TRUE(camera_device->get_marker_positions().empty());
}

TEST_F(tracking_camera_device, a_device_reports_its_picture_size_and_clamps_its_light_threshold) {
  auto device = oxel::test::add_test_input_device(4, "capture");
  EXPECT_EQ(device->get_width(), 0);
  const std::vector<std::uint8_t> frame(6 * 2 * 4, 128);
  device->set_frame(6, 2, frame.data());
  EXPECT_EQ(device->get_width(), 6);
  EXPECT_EQ(device->get_height(), 2);
  struct threshold_case {
    double given;
    double kept;
  };
  const threshold_case cases[] = {{0.25, 0.25}, {1.5, 1.0}, {-0.2, 0.0}, {std::nan(""), 0.0}};
  for (const threshold_case& c : cases) {
    device->set_light_threshold(c.given);
    EXPECT_EQ(device->get_light_threshold(), c.kept) << c.given;
  }
}

TEST_F(tracking_camera_device, three_markers_follow_the_tracked_lights_as_records_from_id_10000) {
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
  const std::size_t lights = camera_device->get_camera()->get_lights().size();
  const std::vector<vision::light_tracker> objects = camera_device->get_tracked_objects(true);
  ASSERT_EQ(objects.size(), lights + 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(objects[lights + i].id, 10000 + i);
    EXPECT_FLOAT_EQ(objects[lights + i].reserved_score, -1.0f);
  }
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
  camera_device->get_lights(&seen, true);
  EXPECT_EQ(seen.size(), camera_device->get_camera()->get_lights().size()) << "no marker records";
}

TEST(optitrack_texts, settings_read_in_any_order_keep_missing_fields_and_presets_keep_their_line_breaks) {
  const device::optitrack_settings defaults;
  EXPECT_EQ(optitrack_input_device("no camera").get_camera_settings(), defaults);
  EXPECT_EQ(defaults.mode, 2);
  EXPECT_TRUE(defaults.filter);
  EXPECT_EQ(defaults.exposure, 500.0f);
  EXPECT_EQ(defaults.threshold, 200.0f);
  EXPECT_EQ(defaults.rate, 240);
  EXPECT_EQ(defaults.lens_correction, 1);
  EXPECT_EQ(defaults.lens_K1, -10.0);
  device::optitrack_settings read;
  read.rate = 120;
  std::istringstream text(" <optitrack_settings>\n <exp> 800 </exp>\n <mode> 4 </mode>\n <agc> 1 </agc>\n"
                          " </optitrack_settings>\n");
  device::read_optitrack_settings(text, read);
  EXPECT_EQ(read.rate, 120) << "no <rate>: kept";
  EXPECT_EQ(read.exposure, 800.0f);
  EXPECT_EQ(read.mode, 4);
  EXPECT_TRUE(read.agc);
  std::istringstream other("<other>\n");
  device::read_optitrack_settings(other, read);
  EXPECT_EQ(other.tellg(), 0) << "another text stays where it was";

  device::optitrack_preset preset(3, "Stage left\nlow light");
  preset.settings.threshold = 90.0f;
  std::stringstream written;
  device::write_optitrack_preset(written, preset);
  device::optitrack_preset back(-1, "");
  device::read_optitrack_preset(written, back);
  EXPECT_EQ(back.id, 3);
  EXPECT_EQ(back.name, "Stage left\nlow light");
  EXPECT_EQ(back.settings, preset.settings);
}

TEST_F(tracking_camera_device, without_the_camera_library_a_saved_slot_keeps_its_name_and_section_and_no_camera) {
  ASSERT_TRUE(lib::load_script("camera serial=621\n", nullptr));
  optitrack_input_device::set_camera_library_enabled(false);
  const test::log_capture log;
  EXPECT_TRUE(optitrack_input_device::list_cameras().empty());
  EXPECT_EQ(log.count(ERROR, "optitrack_input_device NOT ENABLE"), 1);
  const std::string camera_section =
      "<optitrack_v2>\n<camera_settings>\n <optitrack_settings>\n <mode> 4 </mode>\n </optitrack_settings>\n"
      "\n</camera_settings>\n<presets>\n</presets>\n</optitrack_v2>\n";
  std::istringstream project("<input_device_manager>\n<input_device>\n\t<index> 0 </index>\n\t<type> 7 </type>\n"
                             "<name>\nOptiTrack - 621\n</name>\n<input_device>\n</input_device>\n" +
                             camera_section + "</input_device>\n</input_device_manager>\n");
  input_device_manager& devices = input_device_manager::instance();
  devices.read_xml(project);
  auto* camera_device = as_optitrack_input_device(devices.get_input_device(0).get());
  ASSERT_NE(camera_device, nullptr);
  EXPECT_EQ(camera_device->get_model_name(), "OptiTrack - 621");
  EXPECT_EQ(camera_device->get_camera(), nullptr);
  EXPECT_EQ(log.count(ERROR, "Cannot init OptiTrack camera, device is not enabled."), 1);
  EXPECT_EQ(camera_device->get_camera_settings().mode, 4);
  gl::texture_rectangle texture;
  EXPECT_FALSE(camera_device->upload(texture)) << "no picture";
  std::ostringstream saved;
  camera_device->write_xml(saved);
  EXPECT_NE(saved.str().find("<optitrack_v2>\n<camera_settings>\n <optitrack_settings>\n <mode> 4 </mode>\n"),
            std::string::npos)
      << saved.str();
}

}  // namespace
}  // namespace oxel::input_device
