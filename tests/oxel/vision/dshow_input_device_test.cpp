// A capture source as an input device: its names and format names, its
// picture uploaded once per step whatever the number of readers, the flip of
// the returned copy, a moving source and a source that is gone, the page's
// pixel formats, input choice and "Reset All", and the saved block.
#include "oxel/input_device/dshow_input_device.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/video/video_device_v2.h"
#include "platform/media/capture_source.h"
#include "platform/window/window.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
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

// A camera's listed sizes become its formats, each named at the rate and
// layout in force (25 frames a second, 16-bit 4:2:2 here).
TEST(capture_names, a_cameras_sizes_are_its_formats_and_a_source_without_sizes_offers_its_own) {
  using platform::media::frame_size;
  using named = std::vector<std::pair<std::string, frame_size>>;
  const platform::media::capture_format current{640, 480, 400000, 16};
  EXPECT_EQ(video::video_device_v2::name_offered_formats({{1280, 720}, {640, 480}, {1920, 1080}}, current),
            (named{{"HD 720p @25 - 8 bit 4:2:2 YUV", {1280, 720}},
                   {"640 x 480 @25 - 8 bit 4:2:2 YUV", {640, 480}},
                   {"HD 1080i @50 - 8 bit 4:2:2 YUV", {1920, 1080}}}));
  EXPECT_EQ(video::video_device_v2::name_offered_formats({}, current),
            (named{{"640 x 480 @25 - 8 bit 4:2:2 YUV", {640, 480}}}))
      << "the format in force alone";
  // Names go by the height: two sizes of one name are offered once, the
  // first listed.
  EXPECT_EQ(video::video_device_v2::name_offered_formats({{1920, 1080}, {1440, 1080}}, current),
            (named{{"HD 1080i @50 - 8 bit 4:2:2 YUV", {1920, 1080}}}));
  EXPECT_TRUE(video::video_device_v2::name_offered_formats({{1280, 720}}, {640, 480, 400000, 30}).empty())
      << "10-bit layouts have no name";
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
                                               "Bars=lavfi:smptebars=size=32x16:rate=25;"
                                               "Fixed=lavfi:smptebars=size=32x16:rate=25|rgb24;"
                                               "Decklink Mini=lavfi:smptebars=size=32x16:rate=25")};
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

// The page's events on a running source, its ids from the page's base id.
void check_page_events(const std::function<bool(dshow_input_device&)>& wait_for_picture) {
  constexpr int base = 4000;
  oglui::widget page("page", 1, true, true, false);
  auto event = [](int id, int value) {
    oglui::event e(0, base + id);
    e.i_value = value;
    e.b_value = value != 0;
    return e;
  };
  dshow_input_device fixed("Fixed");
  // Frame lock read before a frame came is not kept.
  std::istringstream saved(" <direct_show>\n <frame_lock> 1 </frame_lock>\n </direct_show>\n");
  fixed.read_xml(saved);
  EXPECT_FALSE(fixed.get_video_device()->get_frame_lock());
  fixed.build_ui(&page, base);
  fixed.start();
  ASSERT_TRUE(wait_for_picture(fixed));
  // "Default" takes the source's own layout, which reads back as "RGB".
  fixed.on_ui_event(event(3, 0));
  EXPECT_EQ(fixed.get_video_device()->get_pixel_format(), 1);
  // A layout the source cannot give: one retry in RGB24, and it runs.
  {
    const test::log_capture log;
    fixed.on_ui_event(event(3, 6));
    EXPECT_EQ(log.count(ERROR, "DirectShow: set_sample_graber failed\nRetrying with RGB24\nFixed"), 1);
    EXPECT_EQ(fixed.get_video_device()->get_pixel_format(), 1);
    EXPECT_TRUE(fixed.get_video_device()->is_running());
  }
  ASSERT_TRUE(wait_for_picture(fixed)) << "the RGB24 capture shows";
  fixed.on_ui_event(event(5, 1));
  EXPECT_TRUE(fixed.get_video_device()->get_frame_lock()) << "kept once the frame size is known";
  fixed.on_ui_event(event(5, 0));
  fixed.on_ui_event(event(4, 2));
  std::ostringstream written;
  fixed.write_xml(written);
  const std::string text = written.str();
  EXPECT_EQ(text.substr(text.find(" <direct_show>")),
            " <direct_show>\n <deinterlace> 2 </deinterlace>\n <frame_lock> 0 </frame_lock>\n"
            " <pixel_format> 1 </pixel_format>\n </direct_show>\n");

  // "Reset All" stops at once and runs again at the first step after the pause.
  test::fake_clock clock;
  timing::set_time_source(clock.function());
  fixed.on_ui_event(event(6, 0));
  EXPECT_FALSE(fixed.get_video_device()->is_running());
  clock.advance_ms(499);
  fixed.update();
  EXPECT_FALSE(fixed.get_video_device()->is_running()) << "still in the pause";
  clock.advance_ms(2);
  fixed.update();
  EXPECT_TRUE(fixed.get_video_device()->is_running());
  EXPECT_FALSE(fixed.is_restart_pending());
  timing::set_time_source({});

  // A board named "Decklink" only restarts on an input choice.
  dshow_input_device board("Decklink Mini");
  board.build_ui(&page, base + 100);
  board.start();
  ASSERT_TRUE(board.get_video_device()->is_running());
  std::vector<std::string> inputs;
  board.get_video_device()->get_input_names(inputs);
  EXPECT_EQ(inputs.size(), 5u);
  // The log prints its lines a period late: those of the start above are
  // printed first, or the capture would take them too.
  if (singleton<log_manager>::exists()) singleton<log_manager>::get_instance()->flush();
  testing::internal::CaptureStdout();
  oglui::event pick(0, base + 100 + 7);
  pick.i_value = 2;
  board.on_ui_event(pick);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Video Device Stop\nVideo Device Start\n");
  EXPECT_EQ(board.get_video_device()->get_current_input(), -1);
  EXPECT_TRUE(board.get_video_device()->is_running());
  page.delete_all_items(false);
}

TEST_F(dshow_device, a_source_is_found_by_its_unique_name_and_uploaded_once_per_step) {
  EXPECT_EQ(dshow_input_device::get_device_names(),
            (std::vector<std::string>{"Bars", "Moving", "Bars(2)", "Fixed", "Decklink Mini"}));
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
  check_page_events(wait);
}


}  // namespace
}  // namespace oxel::input_device
