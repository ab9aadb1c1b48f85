// Tracking cameras as input devices: one per camera the library lists, each
// owning its camera object, the settings record passing through to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_input_device.h"
#include "oxel/device/optitrack.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/singleton.h"
#include "platform/camera_library/camera_library.h"

namespace oxel::input_device {
namespace {

namespace lib = platform::camera_library;

class tracking_camera_device : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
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
  EXPECT_EQ(camera->calls(), (std::vector<lib::camera_call>{{"exposure", {20}}}));
  EXPECT_FLOAT_EQ(second->get_camera_settings().exposure, 400.0f);

  devices.clear();
  EXPECT_FALSE(camera->is_started()) << "a removed device releases its camera";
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
}

}  // namespace
}  // namespace oxel::input_device
