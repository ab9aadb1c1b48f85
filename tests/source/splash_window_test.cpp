/*
 * Checks where the splash window is placed, when it repaints, how it fades and how it behaves
 * without a picture. The fixture shows a window over a picture of one flat grey, so a pixel of
 * another value in the frame is something the window drew on top. These tests need a display,
 * while the plain tests at the end do without a shown window. Fading is tested through a replaced
 * sleep function, so no time passes.
 */
#include "header/splash_window.h"

#include <gtest/gtest.h>

#include "platform/window/splash_surface.h"

namespace {

constexpr const char* bold_face = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int width = 886;
constexpr int height = 547;
constexpr std::uint8_t ground = 40;

oxel::picture<3> plain_picture() {
  oxel::picture<3> picture(width, height);
  std::fill(picture.data(), picture.data() + picture.byte_count(), ground);
  return picture;
}

// The box around every pixel of the frame that differs from the plain picture.
struct changed_box {
  // Starts inside out, so the first changed pixel sets all four sides; with no change right and
  // bottom stay -1 and brightest stays 0.
  int left = width, top = height, right = -1, bottom = -1;
  int brightest = 0;
};
changed_box find_changes(const std::vector<std::uint8_t>& frame) {
  changed_box box;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Rows follow each other without padding, 3 bytes a pixel: (1, 1) starts at (886 + 1) * 3 =
      // 2661. One channel is enough because the text is white on grey.
      const std::uint8_t value = frame[(static_cast<std::size_t>(y) * width + x) * 3];
      if (value == ground) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
      box.brightest = std::max<int>(box.brightest, value);
    }
  return box;
}

class splash : public ::testing::Test {
 protected:
  void SetUp() override {
    // The picture has to come before show(), which opens no window without one.
    ASSERT_TRUE(window.set_bitmap(plain_picture()));
    window.set_font_file(bold_face);
    window.set_text_color(255, 255, 255, 1.0);
    window.show();
    ASSERT_TRUE(window.has_window()) << "no display for this test (run it under xvfb-run)";
  }
  splash_window window;
};

}  // namespace

TEST_F(splash, is_centred_and_each_setter_repaints_at_once) {
  int screen_width = 0;
  int screen_height = 0;
  ASSERT_TRUE(platform::window::get_full_screen_size(screen_width, screen_height));
  // The height is centred on the whole screen, but the width on the first display, which may be
  // narrower than the screen; so x has only an upper bound.
  EXPECT_EQ(window.get_window_position().y, (screen_height - height) >> 1);
  EXPECT_LE(window.get_window_position().x, (screen_width - width) >> 1);

  const int before = window.get_paint_count();
  window.set_version_position(259, 200);
  window.set_version_text("9.1.8531");
  // One paint for each setter, the position included, although there is no version text yet when
  // it is set.
  EXPECT_EQ(window.get_paint_count(), before + 2);
  // The version is drawn in white inside its rectangle from (259, 200), 300 x 20.
  const changed_box version = find_changes(window.get_frame());
  EXPECT_GE(version.left, 259);
  EXPECT_LT(version.right, 259 + 300);
  EXPECT_GE(version.top, 200);
  EXPECT_LT(version.bottom, 220);
  // Also proves that something was drawn: an untouched frame would pass the four bounds above.
  EXPECT_GT(version.brightest, 200);

  // Three start-up steps, three paints, without any event loop.
  for (const char* step : {"Initializing...", "Network Initialization...", "Loading Project..."})
    window.set_status_text(step);
  EXPECT_EQ(window.get_paint_count(), before + 5);
  EXPECT_EQ(window.get_status_text(), "Loading Project...");
  // The status line sits at the top left, cut at 200 pixels.
  const changed_box all = find_changes(window.get_frame());
  // The version text is still in this frame but starts at 200 down and 259 across, so only the
  // status line can bring the top and left this low.
  EXPECT_EQ(all.top >= 0 && all.top < 20, true) << all.top;
  EXPECT_LT(all.left, 5);
}

TEST_F(splash, fade_steps_ten_milliseconds_at_a_time_to_the_target) {
  window.set_opacity(1.0f);
  std::vector<float> seen;
  std::vector<int> waits;
  // Stands in for the real wait and notes the opacity in force during each one.
  window.set_sleep_function([&](int ms) {
    waits.push_back(ms);
    seen.push_back(window.get_opacity());
  });
  window.fade_to(300, 0.0f);
  // 300 ms in steps of 10 make 30 waits. Wait i sees 1 - i / 30: 1 at the first, 0.5 at index 15
  // and 1/30 at the last; the target itself is set after the last wait.
  ASSERT_EQ(waits.size(), 30u);
  EXPECT_EQ(waits.front(), 10);
  EXPECT_FLOAT_EQ(seen.front(), 1.0f);
  EXPECT_NEAR(seen[15], 0.5f, 1e-6);
  EXPECT_NEAR(seen.back(), 1.0f / 30.0f, 1e-6);
  EXPECT_EQ(window.get_opacity(), 0.0f);

  // No duration: the target at once.
  waits.clear();
  window.fade_to(0, 0.75f);
  EXPECT_TRUE(waits.empty());
  EXPECT_EQ(window.get_opacity(), 0.75f);
  // A negative opacity only applies the stored one again.
  window.set_opacity(-1.0f);
  EXPECT_EQ(window.get_opacity(), 0.75f);
}

TEST(splash_window, missing_picture_shows_nothing_and_setters_stay_harmless) {
  splash_window window;
  EXPECT_FALSE(window.load_bitmap("/nonexistent/skin/splash.png"));
  EXPECT_FALSE(window.set_bitmap(oxel::picture<3>()));
  window.show();
  EXPECT_FALSE(window.has_window());
  window.set_status_text("Initializing...");
  window.fade_to(0, 1.0f);
  EXPECT_EQ(window.get_paint_count(), 0);
  // The text is kept even though there was no window to paint it in.
  EXPECT_EQ(window.get_status_text(), "Initializing...");
}

TEST(splash_window, starts_with_no_window_full_opacity_and_its_text_places) {
  splash_window window;
  EXPECT_FALSE(window.has_window());
  EXPECT_EQ(window.get_width(), 0);
  EXPECT_EQ(window.get_scale(), 1.0);
  EXPECT_EQ(window.get_colour_key(), 255u);
  EXPECT_EQ(window.get_opacity(), 1.0f);
  EXPECT_STREQ(window.get_class_name(), "SPLASH");
  EXPECT_EQ(window.get_version_text(), "");
  EXPECT_EQ(window.get_status_text(), "");
  EXPECT_EQ(window.get_version_position().x, 125);
  EXPECT_EQ(window.get_version_position().y, 180);
  EXPECT_EQ(window.get_info_position().x, 0);
  EXPECT_EQ(window.get_info_position().y, 0);
  // The status line begins in the corner by default, which the repaint test relies on when it
  // looks for it there.
  EXPECT_EQ(window.get_status_position().x, 0);
  EXPECT_EQ(window.get_status_position().y, 0);
}

TEST(splash_window, centres_on_the_first_display_or_on_the_screen_without_one) {
  using layout = std::vector<display_layout::entry>;
  // The second display begins at 1280, where the first ends.
  const layout two_displays = {{0, {{1280, 1024, 0, 0}}}, {0, {{1920, 1080, 1280, 0}}}};
  const layout no_screens = {{0, {}}};
  struct row {
    const char* what;
    layout displays;
    int x, y;
  };
  // A 400 x 300 picture on a 1920 x 1080 screen.
  const row rows[] = {
      {"default layout", display_layout::default_list(), (1024 - 400) / 2, (1080 - 300) / 2},
      {"first of two displays", two_displays, (1280 - 400) / 2, (1080 - 300) / 2},
      {"empty layout", layout{}, (1920 - 400) / 2, (1080 - 300) / 2},
      {"display without screens", no_screens, (1920 - 400) / 2, (1080 - 300) / 2},
  };
  for (const row& r : rows) {
    const splash_window::position at = splash_window::centre(r.displays, 1920, 1080, 400, 300);
    EXPECT_EQ(at.x, r.x) << r.what;
    EXPECT_EQ(at.y, r.y) << r.what;
  }
  // A picture wider than the display starts left of it.
  EXPECT_EQ(splash_window::centre(display_layout::default_list(), 1920, 1080, 1100, 300).x, -38);
}
