#pragma once

// The engine the auto-calibration's run tests drive: a fresh engine whose
// clock is the fixture's, linked to a test scene, in local mode, storing its
// pictures in a folder of its own; and the steps and pictures those tests
// share. The camera slot is the test's; whatever device it put there goes at
// the end.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/picture/picture.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "tests/oxel/calibration_tools/slac_test_scene.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_input_device.h"

namespace oxel::test {

// An 8 x 6 BGRA picture, `left` grey over the left half and `right` over the rest.
inline std::vector<std::uint8_t> halves(std::uint8_t left, std::uint8_t right) {
  std::vector<std::uint8_t> bytes(8 * 6 * 4);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      std::uint8_t* p = &bytes[static_cast<std::size_t>((y * 8 + x) * 4)];
      p[0] = p[1] = p[2] = x < 4 ? left : right;
      p[3] = 255;
    }
  return bytes;
}

class slac_engine_test : public gl::test::texture_test {
 public:  // some cases' checks use the fixture from outside
  using engine_t = calibration::structured_light_auto_calibration;

  explicit slac_engine_test(int camera_slot) : camera_slot_(camera_slot) {}

  void SetUp() override {
    texture_test::SetUp();
    registry()->set_folder(12, folder_.path() + "/slac/");
    engine_ = std::make_unique<engine_t>();
    engine_->set_clock([this] { return now_; });
    engine_->set_scene_link(&scene_);
    engine_->set_local_mode(true);
  }
  void TearDown() override {
    engine_.reset();
    input_device::input_device_manager::instance().remove_input_device(camera_slot_);
    registry()->unregister_folder(12);
    texture_test::TearDown();
  }
  static system::folder_registry* registry() { return singleton<system::folder_registry>::get_instance(); }

  // Scene state 3, current: camera 10 "Cam" on the camera slot and a
  // projector it sees.
  void add_camera_seeing(std::int32_t projector_id) {
    scene_.current = 3;
    scene_.add_entry(3, slac_test_scene::camera(10, "Cam", camera_slot_));
    scene_.add_entry(3, slac_test_scene::projector(projector_id, "P1"));
    scene_.add_below(10, slac_test_scene::projector(projector_id, "P1"));
    scene_.primitives.push_back(slac_test_scene::projector(projector_id, "P1"));
  }
  // The run started and stepped into its acquisition, at frame 0.
  void start(const calibration::slac_preset& state) {
    engine_->set_presets({state}, 0);
    engine_->start({});
    step(0);    // the input settings
    step(501);  // settling
    step(501);  // acquiring, frame 0
    ASSERT_EQ(engine_->get_state(), engine_t::acquiring_state);
    ASSERT_EQ(engine_->get_frame_index(), 0);
  }
  void step(int ms) {
    now_ += ms;
    engine_->process_acquisition_step();
  }
  // `place` draws the run's current frame of the projector (4 x 4) and puts it out.
  void show(const void* place, std::int32_t projector_id) {
    {
      const engine_t::pattern_place_scope scope(*engine_, place);
      engine_->draw_pattern(projector_id, 4, 4);
    }
    engine_->put_out_pattern(place);
  }
  // The test camera takes a picture now (taken when it is uploaded).
  void take_picture(const std::vector<std::uint8_t>& bgra) {
    device_->set_frame(8, 6, bgra.data());
    device_->update();
    device_->get_texture();
  }
  // The start of the names of the stored set of camera 10 and the projector.
  std::string set_prefix(std::int32_t projector_id) const {
    return folder_.path() + "/slac/slac_3_Cam_" + std::to_string(projector_id) + "_";
  }
  // The left half's grey in the stored picture of a frame, -1 without one.
  int stored_left(std::int32_t projector_id, int frame) const {
    picture<3> stored;
    if (!picture<3>::load_ppm(set_prefix(projector_id) + std::to_string(frame) + ".ppm", stored)) return -1;
    return stored.get_value(1, 1);
  }

  const int camera_slot_;
  temp_folder folder_;
  std::int32_t now_ = 1000;
  slac_test_scene scene_;
  std::unique_ptr<engine_t> engine_;
  std::shared_ptr<test_input_device> device_;
};

}  // namespace oxel::test
