#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "oxel/gl/ui/oglui/font_settings.h"
#include "tests/oxel/gl/ui/oglui/frame_test_support.h"

namespace oxel::oglui::test {
namespace {

constexpr int bar_picture_style = 7;

// Where text pixels (white over the blue bar picture) were found.
struct text_pixels {
  int count = 0;
  int left = 1 << 20;
  int right = -1;
  int top = 1 << 20;
  int bottom = -1;
};

class text_drawing_fixture : public frame_fixture {
 protected:
  // Two windows so that the one under test is behind and gets the blue bar picture.
  test_window* add_back_window(const std::string& title) {
    set_skin_picture(bar_picture_style, skin_state_free, 8, 8, 0, 0, 200);
    auto* back = new test_window("back", 1, true);
    ui().add_container(back);
    back->set_label(title);
    back->set_position(window_x, window_y);
    back->set_size(120, 60);
    auto* front = new test_window("front", 2, true);
    ui().add_container(front);
    front->set_position(0, 100);
    front->set_size(10, 10);
    return back;
  }
  static text_pixels find_text(int x0, int y0, int x1, int y1) {
    text_pixels found;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        if (red(x, y) < 100) continue;
        ++found.count;
        found.left = std::min(found.left, x);
        found.right = std::max(found.right, x);
        found.top = std::min(found.top, y);
        found.bottom = std::max(found.bottom, y);
      }
    return found;
  }

  static constexpr int window_x = 20;
  static constexpr int window_y = 20;
};

TEST_F(text_drawing_fixture, window_title_draws_glyphs_inside_the_title_bar_again_from_its_cache) {
  test_window* w = add_back_window("MMMM");
  const int bar_height = w->get_bar_size().y();
  const int text_width = get_text_width("MMMM", w->get_font());
  ASSERT_GT(text_width, 0) << "no sans-serif face on this system";
  ASSERT_GT(bar_height, 0);

  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame == 0 ? "rendered" : "from the cache");
    clear();
    ui().render_frame();
    const text_pixels in_bar =
        find_text(window_x, window_y, window_x + 120, window_y + bar_height);
    EXPECT_GE(in_bar.count, 20);
    // The title starts 5 pixels into the bar and is as wide as the text (a
    // glyph may reach a pixel past its advance).
    EXPECT_GE(in_bar.left, window_x + 5);
    EXPECT_LE(in_bar.right, window_x + 5 + text_width + 1);
    EXPECT_GE(in_bar.right - in_bar.left, text_width / 2);
    // Nothing of it spills below the bar (the background there is dark).
    EXPECT_EQ(find_text(window_x, window_y + bar_height, window_x + 120, window_y + 60).count, 0);
  }
}

TEST_F(text_drawing_fixture, empty_title_or_unknown_face_draws_no_glyphs) {
  struct case_t {
    const char* what;
    std::string title;
    bool unloadable_font;
  };
  const case_t cases[] = {{"empty title", "", false}, {"oversized face", "MMMM", true}};
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.what);
    singleton<oglui_interface>::destroy_instance();
    ui().set_surface_size(surface_width, surface_height);
    test_window* w = add_back_window(c.title);
    if (c.unloadable_font) {
      w->set_font_size(font_manager::max_pixel_size + 1);
    }
    clear();
    ui().render_frame();
    EXPECT_EQ(find_text(window_x, window_y, window_x + 120, window_y + 60).count, 0);
  }
}

}  // namespace
}  // namespace oxel::oglui::test
