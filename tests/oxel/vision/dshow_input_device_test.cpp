// A capture source as an input device: its names and format names, its
// picture uploaded once per step whatever the number of readers, the flip of
// the returned copy, a moving source and a source that is gone.
#include "oxel/input_device/dshow_input_device.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/video/video_device_v2.h"
#include "platform/media/capture_source.h"
#include "platform/window/window.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/eventually.h"
#include "tests/support/scoped_environment.h"

namespace oxel::input_device {
namespace {

TEST(capture_names, equal_names_get_their_rank_and_formats_their_video_names) {
  EXPECT_EQ(video::video_device_v2::make_unique_names({"A", "A", "B", "A"}),
            (std::vector<std::string>{"A", "A(2)", "B", "A(3)"}));
  struct row {
    int width, height;
    std::int64_t duration;
    int bits;
    std::string name;
  };
  for (const row& r : {row{1920, 1080, 400000, 0, "HD 1080i @50"}, row{1920, 1080, 200000, 0, "HD 1080p @50"},
                       row{720, 486, 417083, 16, "NTSC (3:2 pulldown removal) - 8 bit 4:2:2 YUV"},
                       row{720, 576, 400000, 24, "PAL - 8 bit 4:4:4 RGB"}, row{1280, 720, 166833, 0, "HD 720p @59.9402"},
                       row{1920, 1080, 400000, 20, ""}, row{1920, 1080, 400000, 30, ""}}) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(video::video_device_v2::get_format_name(r.width, r.height, r.duration, r.bits), r.name);
  }
  // 29.97 frames per second: the field rate in the stream's six digits.
  EXPECT_EQ(video::video_device_v2::get_format_name(1920, 1080, 333667, 0).rfind("HD 1080i @59.94", 0), 0u);
}

class dshow_device : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::window::init_video()) << platform::window::last_error();
    window_ = gl::test::make_current_window();
  }
  // Steps the device until its texture shows a picture (bounded).
  bool wait_for_picture(dshow_input_device& device) {
    return test::eventually([&] {
      device.update();
      return device.get_texture().is_valid();
    });
  }
  test::scoped_environment inputs_{platform::media::capture_inputs_variable,
                                   std::string("Bars=lavfi:smptebars=size=70x48:rate=25;"
                                               "Moving=lavfi:testsrc2=size=64x48:rate=50;"
                                               "Bars=lavfi:smptebars=size=32x16:rate=25")};
  std::unique_ptr<gl::gl_window> window_;
};

// (One GL context for every check: the converters' programs live in the
// first context that draws with them.)
void check_moving_and_gone_sources(const std::function<bool(dshow_input_device&)>& wait_for_picture) {
  dshow_input_device moving("Moving");
  moving.start();
  ASSERT_TRUE(wait_for_picture(moving));
  gl::texture_rectangle first = moving.get_device_texture();
  const std::vector<std::uint8_t> before = gl::test::read_texture_rgba(first);
  EXPECT_TRUE(test::eventually([&] {
    moving.update();
    gl::texture_rectangle now = moving.get_texture();
    return gl::test::read_texture_rgba(now) != before;
  })) << "a moving test source gives new pictures; frames seen: " << moving.get_frame_number();
  dshow_input_device gone("Unplugged");
  gone.start();
  EXPECT_TRUE(gone.is_open());
  for (int step = 0; step < 3; ++step) gone.update();
  EXPECT_FALSE(gone.get_texture().is_valid());
  gone.close();
  EXPECT_FALSE(gone.is_open());
}

void check_saved_block(const std::function<bool(dshow_input_device&)>& wait_for_picture) {
  dshow_input_device device("Bars");
  std::istringstream in(
      "<input_device>\n<flip>\n1\n</flip>\n</input_device>\n <direct_show>\n <deinterlace> -1 </deinterlace>\n"
      " <pixel_format> 1 </pixel_format>\n </direct_show>\n");
  device.read_xml(in);
  EXPECT_TRUE(device.get_flip());
  EXPECT_EQ(device.get_video_device()->get_deinterlace(), 1) << "-1 keeps the mode";
  EXPECT_EQ(device.get_video_device()->get_pixel_format(), 1);
  device.start();
  ASSERT_TRUE(wait_for_picture(device)) << "an RGB24 capture shows too";
  EXPECT_EQ(device.get_device_texture().get_width(), 70);
}

TEST_F(dshow_device, a_source_is_found_by_its_unique_name_and_uploaded_once_per_step) {
  EXPECT_EQ(dshow_input_device::get_device_names(), (std::vector<std::string>{"Bars", "Moving", "Bars(2)"}));
  dshow_input_device device("Bars(2)");
  device.start();
  ASSERT_TRUE(wait_for_picture(device));
  EXPECT_EQ(device.get_device_texture().get_width(), 32) << "the second input of that name";
  EXPECT_EQ(device.get_video_device()->get_current_format_str(), "32 x 16 @25 - 8 bit 4:2:2 YUV");
  // Two readers in one step: one upload.
  ASSERT_TRUE(test::eventually([&] {
    device.update();
    const int before = device.get_upload_count();
    device.get_texture();
    return device.get_upload_count() == before + 1;
  }));
  const int uploads = device.get_upload_count();
  device.get_texture();
  EXPECT_EQ(device.get_upload_count(), uploads);
  // "Flip" inverts the copy's flag, not the device texture's.
  const bool own = device.get_device_texture().get_flip();
  device.set_flip(true);
  EXPECT_EQ(device.get_texture().get_flip(), !own);
  EXPECT_EQ(device.get_device_texture().get_flip(), own);
  const auto wait = [this](dshow_input_device& d) { return wait_for_picture(d); };
  check_moving_and_gone_sources(wait);
  check_saved_block(wait);
}


}  // namespace
}  // namespace oxel::input_device
