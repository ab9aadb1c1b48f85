// What the scene uses of its neighbours: the DMX fixtures of the Art-Net
// node and the construction values of a device's 3D calibration.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/io/artnet.h"
#include "oxel/singleton.h"
#include "tests/support/dmx_fixture.h"

namespace oxel::sg {
namespace {

// A 16-bit pan (coarse, then fine) over -270..270 and an 8-bit tilt 10..210.
io::dmx::artnet_fixture moving_head(std::int32_t id) {
  io::dmx::artnet_fixture f = test::dmx_fixture(id, {{3, 0, -270, 270}, {4, 2, 10, 210}});
  f.find_control(3)->channel_depth = 2;
  return f;
}

TEST(artnet_fixture_manager, pan_and_tilt_of_the_first_fixture_with_the_id_reach_its_dmx_output) {
  io::dmx::artnet_fixture_manager& fixtures = singleton<io::artnet>::get_instance()->get_fixture_manager();
  fixtures.clear();
  fixtures.add_fixture(moving_head(5));
  io::dmx::artnet_fixture second = moving_head(5);
  second.name = "second of the id";
  fixtures.add_fixture(second);
  fixtures.add_fixture(test::dmx_fixture(8));

  fixtures.set_fixture_pan(5, 0.0);
  fixtures.set_fixture_tilt(5, 1000.0);
  EXPECT_DOUBLE_EQ(fixtures.get_fixture_limits_a(5), 0.0);
  EXPECT_DOUBLE_EQ(fixtures.get_fixture_limits_b(5), 210.0) << "kept inside the tilt's range";
  const std::shared_ptr<io::dmx::artnet_fixture> read = fixtures.get_fixture_copy(5);
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->name.empty()) << "the first fixture of the id";
  std::vector<std::uint8_t> buffer(512 * 32768, 7);
  EXPECT_EQ(read->write_dmx(buffer.data(), static_cast<int>(buffer.size())), (std::vector<int>{0, 0}));
  EXPECT_EQ(buffer[0], 0x7f);  // 32767 coarse: the middle of the pan's range
  EXPECT_EQ(buffer[1], 0xff);  // fine
  EXPECT_EQ(buffer[2], 255);
  EXPECT_EQ(buffer[3], 7) << "an 8-bit tilt has no fine channel";
  EXPECT_DOUBLE_EQ(fixtures.get_fixture_limits_a(99), 0.0) << "no fixture";
  fixtures.set_fixture_pan(99, 1.0);  // nothing

  std::int32_t pan_min = -1, pan_max = -1, tilt_min = -1, tilt_max = -1;
  fixtures.get_fixture_pan_tilt_dmx_range(5, pan_min, pan_max, tilt_min, tilt_max);
  EXPECT_EQ(pan_min, -270);
  EXPECT_EQ(pan_max, 270);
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
