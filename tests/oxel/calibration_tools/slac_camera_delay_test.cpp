// The camera delay of a run counts from the moment the output shows a code
// frame: on a slow frame the capture that moved the run on can lie longer
// ago than the delay, and the camera has not seen the new frame yet.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "tests/oxel/calibration_tools/slac_test_scene.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_input_device.h"

namespace {

using oxel::calibration::slac_preset;
using oxel::calibration::structured_light_auto_calibration;
using oxel::test::slac_test_scene;

constexpr int camera_slot = 8;

class slac_camera_delay_test : public oxel::gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    oxel::singleton<oxel::system::folder_registry>::get_instance()->set_folder(12, folder_.path() + "/slac/");
    engine_ = std::make_unique<structured_light_auto_calibration>();
    engine_->set_clock([this] { return now_; });
    engine_->set_scene_link(&scene_);
    engine_->set_local_mode(true);
    device_ = oxel::test::add_test_input_device(camera_slot, "cam device");
    const std::vector<std::uint8_t> frame(8 * 6 * 4, 90);
    device_->set_frame(8, 6, frame.data());
    scene_.current = 3;
    scene_.add_entry(3, slac_test_scene::camera(10, "Cam", camera_slot));
    scene_.add_entry(3, slac_test_scene::projector(11, "P1"));
    scene_.add_below(10, slac_test_scene::projector(11, "P1"));
  }
  void TearDown() override {
    engine_.reset();
    oxel::input_device::input_device_manager::instance().remove_input_device(camera_slot);
    oxel::singleton<oxel::system::folder_registry>::get_instance()->unregister_folder(12);
    texture_test::TearDown();
  }
  void step(int ms) {
    now_ += ms;
    engine_->process_acquisition_step();
  }

  oxel::test::temp_folder folder_;
  std::int32_t now_ = 1000;
  slac_test_scene scene_;
  std::unique_ptr<structured_light_auto_calibration> engine_;
  std::shared_ptr<oxel::test::test_input_device> device_;
};

TEST_F(slac_camera_delay_test, a_frame_is_taken_only_the_camera_delay_after_the_output_first_showed_it) {
  slac_preset state;
  state.code_resolution = 4;
  state.resolution = 4;
  state.pattern_mode = 4;
  state.frame_exposure = 1;
  state.cam_delay = 100;
  engine_->set_presets({state}, 0);
  engine_->start({});
  step(0);    // the input settings
  step(501);  // settling
  step(501);  // acquiring, frame 0
  ASSERT_EQ(engine_->get_state(), structured_light_auto_calibration::acquiring_state);
  ASSERT_EQ(engine_->get_frame_index(), 0);
  // A slow frame: long after the sequence began the output shows frame 0
  // for the first time, and the step right after must not take it.
  now_ += 1000;
  engine_->draw_pattern(11, 4, 4);
  // The run waits more than its 1 ms plus the state's 100 ms.
  step(0);
  EXPECT_EQ(engine_->get_frame_index(), 0) << "taken before the camera could see it";
  step(101);
  EXPECT_EQ(engine_->get_frame_index(), 0);
  step(1);
  EXPECT_EQ(engine_->get_frame_index(), 1) << "taken the delay after it was shown";
  // Frame 1 shown at once: its delay counts from the capture as before.
  engine_->draw_pattern(11, 4, 4);
  step(101);
  EXPECT_EQ(engine_->get_frame_index(), 1);
  step(1);
  EXPECT_EQ(engine_->get_frame_index(), 2);
  // Without any output showing the frames the run goes on from the captures.
  step(102);
  EXPECT_EQ(engine_->get_frame_index(), 3);
  engine_->stop();
}

}  // namespace
