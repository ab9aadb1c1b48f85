// What the scene uses of its neighbours: the DMX fixtures of the Art-Net
// node and the construction values of a device's 3D calibration.
#include <gtest/gtest.h>

#include <cstdint>

#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/io/artnet.h"
#include "oxel/singleton.h"

namespace oxel::sg {
namespace {

io::dmx::artnet_fixture moving_head(std::int32_t id) {
  io::dmx::artnet_fixture f;
  f.id = id;
  io::dmx::artnet_fixture_control pan;
  pan.type = 3;
  pan.channel = 0;
  pan.dmx_min = 0;
  pan.dmx_max = 65535;  // 16-bit: coarse then fine
  io::dmx::artnet_fixture_control tilt;
  tilt.type = 4;
  tilt.channel = 2;
  tilt.dmx_min = 10;
  tilt.dmx_max = 210;  // 8-bit
  f.controls = {pan, tilt};
  return f;
}

TEST(artnet_fixture_manager, pan_and_tilt_of_the_first_fixture_with_the_id_reach_its_dmx_output) {
  io::dmx::artnet_fixture_manager& fixtures = singleton<io::artnet>::get_instance()->get_fixture_manager();
  fixtures.clear();
  fixtures.add_fixture(moving_head(5));
  io::dmx::artnet_fixture second = moving_head(5);
  second.name = "second of the id";
  fixtures.add_fixture(second);
  io::dmx::artnet_fixture no_controls;
  no_controls.id = 8;
  fixtures.add_fixture(no_controls);

  fixtures.set_fixture_pan(5, 0.5);
  fixtures.set_fixture_tilt(5, 1.0);
  EXPECT_DOUBLE_EQ(fixtures.get_fixture_limits_a(5), 0.5);
  EXPECT_DOUBLE_EQ(fixtures.get_fixture_limits_b(5), 1.0);
  io::dmx::artnet_fixture read;
  ASSERT_TRUE(fixtures.get_fixture(5, read));
  EXPECT_TRUE(read.name.empty()) << "the first fixture of the id";
  EXPECT_EQ(read.dmx_output[0], 0x80);  // 32768 coarse
  EXPECT_EQ(read.dmx_output[1], 0x00);  // fine
  EXPECT_EQ(read.dmx_output[2], 210);
  EXPECT_DOUBLE_EQ(fixtures.get_fixture_limits_a(99), 0.0) << "no fixture";
  fixtures.set_fixture_pan(99, 1.0);  // nothing

  std::int32_t pan_min = -1, pan_max = -1, tilt_min = -1, tilt_max = -1;
  fixtures.get_fixture_pan_tilt_dmx_range(5, pan_min, pan_max, tilt_min, tilt_max);
  EXPECT_EQ(pan_min, 0);
  EXPECT_EQ(pan_max, 65535);
  EXPECT_EQ(tilt_min, 10);
  EXPECT_EQ(tilt_max, 210);
  fixtures.get_fixture_pan_tilt_dmx_range(8, pan_min, pan_max, tilt_min, tilt_max);
  EXPECT_EQ(pan_min, 0);
  EXPECT_EQ(pan_max, 65535) << "a missing control";
  EXPECT_EQ(tilt_max, 65535);
  pan_min = -7;
  fixtures.get_fixture_pan_tilt_dmx_range(99, pan_min, pan_max, tilt_min, tilt_max);
  EXPECT_EQ(pan_min, -7) << "no fixture leaves the outputs unwritten";
  fixtures.clear();
}

TEST(calibration_3d_interface, starts_empty_in_point_mode_with_its_priors) {
  const calibration::calibration_3d_interface c;
  EXPECT_EQ(c.get_calibration_mode(), 0);
  EXPECT_FALSE(c.has_enough_active_points());
  EXPECT_TRUE(c.points_3d.empty());
  EXPECT_DOUBLE_EQ(c.c_err, -1.0);
  EXPECT_DOUBLE_EQ(c.p_err, -1.0);
  EXPECT_EQ(c.linked_fixture_id, -1);
  EXPECT_TRUE(c.has_lens_shift);
  EXPECT_EQ(c.priors_transformation_selection, 1);
  EXPECT_DOUBLE_EQ(c.priors_orientation_deviation, 0.7853981633974483);
  EXPECT_EQ(c.priors_lens_shift_deviation, (math::vector<2, double>{0.5, 0.5}));
  EXPECT_EQ(c.pose_inv, (math::matrix<4, 4, double>::identity()));
  EXPECT_EQ(c.priors_orientation, (math::matrix<3, 3, double>::identity()));
}

}  // namespace
}  // namespace oxel::sg
