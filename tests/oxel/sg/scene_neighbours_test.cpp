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
  // The pan starts at channel 0 and the tilt at 2, which leaves channel 1 free for the pan's fine
  // byte once its depth is set to 2.
  io::dmx::artnet_fixture f = test::dmx_fixture(id, {{3, 0, -270, 270}, {4, 2, 10, 210}});
  f.find_control_by_type(3)->channel_depth = 2;
  return f;
}

TEST(artnet_fixture_services, pan_and_tilt_of_the_first_fixture_with_the_id_reach_its_dmx_output) {
  io::artnet& node = *singleton<io::artnet>::get_instance();
  io::dmx::artnet_fixture_manager& fixtures = node.get_fixture_manager();
  // The Art-Net node is shared by the process, so its fixtures are cleared before and after the
  // test.
  fixtures.clear();
  test::add_fixture(fixtures, moving_head(5));
  io::dmx::artnet_fixture second = moving_head(5);
  // The name is the one difference between the two fixtures with id 5 and shows which of them a
  // lookup returned.
  second.name = "second of the id";
  test::add_fixture(fixtures, second);
  test::add_fixture(fixtures, test::dmx_fixture(8));

  // Zero is halfway through -270..270, and half of 65535 is cut to 32767, or 0x7fff, which is
  // written as the bytes 0x7f and 0xff. The tilt of 1000 is held at 210, the top of its range, and
  // so becomes 255.
  node.set_fixture_pan(5, 0.0);
  node.set_fixture_tilt(5, 1000.0);
  EXPECT_DOUBLE_EQ(node.get_fixture_pan(5), 0.0);
  EXPECT_DOUBLE_EQ(node.get_fixture_tilt(5), 210.0) << "kept inside the tilt's range";
  const std::shared_ptr<io::dmx::artnet_fixture> read = node.get_fixture_clone(5);
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->name.empty()) << "the first fixture of the id";
  // Filled with 7 so that a channel the fixture does not write can be recognised.
  std::vector<std::uint8_t> buffer(512 * 32768, 7);
  EXPECT_EQ(read->write_dmx(buffer.data(), static_cast<int>(buffer.size())), (std::vector<int>{0, 0}));
  EXPECT_EQ(buffer[0], 0x7f);  // 32767 coarse: the middle of the pan's range
  EXPECT_EQ(buffer[1], 0xff);  // fine
  EXPECT_EQ(buffer[2], 255);
  EXPECT_EQ(buffer[3], 7) << "an 8-bit tilt has no fine channel";
  fixtures.clear();
}

TEST(calibration_3d_interface, starts_empty_in_point_mode_with_its_priors) {
  // Const and built without arguments, so the checks read the untouched starting values.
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
