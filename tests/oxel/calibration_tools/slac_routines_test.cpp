// The calibration's small routines: paths and texts, the folder lookup,
// the lens conversions, the code's bit, the device lookups and the local
// mode reaching the real-time calibration.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "oxel/calibration_tools/lens_conversions.h"
#include "oxel/calibration_tools/primitive_lookup.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/file_utils.h"
#include "oxel/input_device/input_device_lookup.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/structured_light/binary_code.h"
#include "oxel/system/folder_registry.h"
#include "tests/support/test_input_device.h"

namespace {

TEST(slac_routines, texts_paths_and_folders) {
  struct text_case {
    const char* what;
    std::string got;
    std::string expected;
  };
  // The source escapes halve at run time, so the first folder ends in four backslashes. All of
  // them give way to one slash, while the pair after the drive colon stays. In the "aaa" row each
  // letter is replaced once, giving six letters: inserted text is not searched again, or the
  // search would not end.
  const std::vector<text_case> cases = {
      {"folder ending in two backslashes", oxel::file_utils::build_path("C:\\\\data\\\\\\\\", "a", ".txt"), "C:\\\\data/a.txt"},
      {"no folder", oxel::file_utils::build_path("", "a", ".txt"), "a.txt"},
      {"a replacement holding the pattern ends", oxel::string_utils::replace_all("aaa", "a", "aa"), "aaaaaa"},
      {"replacements from the left", oxel::string_utils::replace_all("abab", "ab", "x"), "xx"},
      {"an unregistered folder",
       oxel::singleton<oxel::system::folder_registry>::get_instance()->get_folder(987654), ""},
  };
  for (const text_case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(slac_routines, the_lens_conversions_invert_each_other) {
  // A ratio of 0 is the limit where the angle opens to 180 degrees. A negative ratio has no agreed
  // angle here, it must just not yield infinity or NaN.
  EXPECT_NEAR(oxel::calibration::throw_ratio_to_fov(0.0), 180.0, 1e-9);
  EXPECT_TRUE(std::isfinite(oxel::calibration::throw_ratio_to_fov(-1.0)));
  for (const double r : {0.3, 1.0, 1.6, 4.0})
    EXPECT_NEAR(oxel::calibration::fov_to_throw_ratio(oxel::calibration::throw_ratio_to_fov(r)), r, 1e-9) << r;
  // At ratio 0.5 the distance is half the image width, so the half angle has tangent 1: 45 degrees
  // to each side, 90 in all.
  EXPECT_NEAR(oxel::calibration::throw_ratio_to_fov(0.5), 90.0, 1e-9);
}

TEST(slac_routines, a_row_id_text_names_the_first_primitive_of_the_list_with_that_id) {
  using device = oxel::calibration::slac_scene_device;
  // Id 11 occurs twice with different types, so the result shows that list order decides and not
  // the type.
  const std::vector<device> views = {{11, device::camera_type, "first 11", -1, {0, 0}},
                                     {12, device::projector_type, "P", -1, {0, 0}},
                                     {11, device::projector_type, "second 11", -1, {0, 0}},
                                     {-3, device::camera_type, "negative", -1, {0, 0}}};
  struct id_case {
    std::string text;
    const char* expected;  // the name found, null for none
  };
  // Ids are signed 32-bit numbers, but a text may carry them unsigned: 4294967293 is 2^32 - 3 and
  // has to match -3. The closing tag is optional, a second token that is no number finds nothing.
  const std::vector<id_case> cases = {
      {"<view_id> 11 </view_id>", "first 11"},
      {"<view_id> 12 </view_id>", "P"},
      {"<view_id> 12", "P"},
      {"<view_id> 4294967293 </view_id>", "negative"},  // written unsigned
      {"<view_id> 13 </view_id>", nullptr},
      {"12", nullptr},  // the id is the second token
      {"<view_id> twelve </view_id>", nullptr},
      {"", nullptr},
  };
  for (const id_case& c : cases) {
    const device* found = oxel::calibration::find_primitive_by_id_text(views, c.text);
    if (c.expected == nullptr) {
      EXPECT_EQ(found, nullptr) << c.text;
    } else {
      // ASSERT ends the test on null, because the next line reads through the pointer.
      ASSERT_NE(found, nullptr) << c.text;
      EXPECT_EQ(found->name, c.expected) << c.text;
    }
  }
  EXPECT_EQ(oxel::calibration::find_primitive_by_id_text({}, "<view_id> 11 </view_id>"), nullptr);
}

TEST(slac_routines, the_code_bit_and_the_device_lookups) {
  oxel::structured_light::binary_code code;
  // Sixteen positions need four bits, as 16 = 2^4. The two fields are set by hand and have to
  // agree.
  code.resolution_ = 16;
  code.max_iteration_ = 4;
  // 10 is 1010 in binary: bit 3, worth 8, is set and bit 0 is clear. Bits count from the least
  // significant one.
  EXPECT_EQ(code.get_bit(3, 10), 1);
  EXPECT_EQ(code.get_bit(0, 10), 0);

  oxel::test::add_test_input_device(61, "plain");
  oxel::test::add_tracking_camera_device(62, "tracker");
  EXPECT_TRUE(oxel::input_device::get_input_device(61));
  // Device 61 exists, but the typed lookup also checks the kind and comes back empty.
  EXPECT_FALSE(oxel::input_device::get_optitrack_input_device(61)) << "another kind";
  EXPECT_TRUE(oxel::input_device::get_optitrack_input_device(62));
  EXPECT_FALSE(oxel::input_device::get_input_device(63));
  EXPECT_EQ(oxel::input_device::find_input_device_by_name("tracker"), oxel::input_device::get_input_device(62));
  // The manager is shared by the whole process, so both ids are taken out again before other tests
  // run.
  oxel::input_device::input_device_manager::instance().remove_input_device(61);
  oxel::input_device::input_device_manager::instance().remove_input_device(62);
}

TEST(slac_routines, the_local_mode_reaches_the_real_time_calibration) {
  oxel::calibration::structured_light_auto_calibration engine;
  engine.set_local_mode(true);
  EXPECT_TRUE(engine.is_local_mode());
  // The flag is passed on at once in both directions; no run has to be started for it.
  EXPECT_TRUE(engine.get_real_time_calibration().is_enabled());
  engine.set_local_mode(false);
  EXPECT_FALSE(engine.get_real_time_calibration().is_enabled());
}

}  // namespace
