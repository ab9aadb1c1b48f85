/*
 * Draws lines and icons into a frame over a blue background and reads single pixels back. A test
 * places an item at the fixture's item_x and item_y, draws, changes a property and draws again,
 * because a change shows in the pixels only after the next frame. Expected colours are worked out
 * from the item's colour blended with the blue behind it.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "oxel/gl/ui/oglui/icon.h"
#include "oxel/gl/ui/oglui/line.h"
#include "tests/oxel/gl/ui/oglui/item_drawing_test_support.h"

namespace oxel::oglui::test {
namespace {

using icon_drawing = item_drawing_fixture;

// Gives each test a texture of one known colour, so a pixel shows at once whether the texture, the
// placeholder or the background was drawn there.
gl::texture_rectangle solid_texture(int width, int height, int r, int g, int b) {
  const picture<4> pixels = solid_picture(width, height, r, g, b);
  gl::texture_rectangle texture;
  texture.create(width, height, pixels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  return texture;
}

class line_drawing : public item_drawing_fixture {
 protected:
  // Pixels of the patch under the middle of a horizontal line that are not background.
  static int grip_pixels() {
    // The patch spans 13 x 3 pixels around grip points at x = 46, 50 and 54 and y = 7. The
    // background is full blue, so a blue below 250 means something was drawn. A line in rows 3 and
    // 4 lies above the patch and isn't counted.
    int count = 0;
    for (int y = item_y + 6; y <= item_y + 8; ++y)
      for (int x = item_x + 44; x <= item_x + 56; ++x)
        if (pixel(x, y)[2] < 250) ++count;
    return count;
  }
};

TEST_F(line_drawing, line_is_drawn_centred_at_its_thickness_with_grips_only_when_manipulable) {
  // A thickness of 2 in a height of 8 leaves (8 - 2) / 2 = 3 rows above, so rows 3 and 4 are drawn
  // and rows 2 and 5 stay blue.
  auto* l = place(new line(100, 8, 2.0f, false, 5), 100, 8);
  draw_frame();
  // Drawing colour x 0.65, twice.
  for (const int y : {item_y + 3, item_y + 4}) EXPECT_TRUE(has_color(item_x + 20, y, 108, 108, 108)) << y;
  for (const int y : {item_y + 2, item_y + 5}) EXPECT_TRUE(has_color(item_x + 20, y, 0, 0, 255)) << y;
  EXPECT_EQ(grip_pixels(), 0);
  l->set_manipulable(true);
  draw_frame();
  EXPECT_GT(grip_pixels(), 0);
  EXPECT_FALSE(glIsEnabled(GL_POINT_SMOOTH)) << "point smoothing is put back";
}

TEST_F(icon_drawing, icon_without_texture_draws_a_framed_placeholder) {
  auto* i = place(new icon("", 5), 40, 30);
  draw_frame();
  EXPECT_TRUE(has_color(item_x, item_y + 15, 0, 0, 0));
  EXPECT_TRUE(has_color(item_x + 20, item_y + 15, 92, 92, 92));
  // Blended over blue, red at 0.8 gives 255 * 0.8 = 204 and leaves 255 * 0.2 = 51 of the blue.
  // Green at 0.5 gives 128 of each.
  i->set_colors(color4(1.0, 0.0, 0.0, 1.0), color4(0.0, 1.0, 0.0, 0.5));
  draw_frame();
  // The frame at 0.8 of the foreground's alpha, the inside at the secondary's alpha.
  EXPECT_TRUE(has_color(item_x, item_y + 15, 204, 0, 51));
  EXPECT_TRUE(has_color(item_x + 20, item_y + 15, 0, 128, 128));
}

TEST_F(icon_drawing, icon_stretches_or_fits_its_texture_and_follows_its_provider) {
  auto* i = place(new icon("", 5), 100, 50);
  i->set_texture(solid_texture(100, 200, 0, 200, 0), false);
  draw_frame();
  EXPECT_TRUE(has_color(item_x + 5, item_y + 25, 0, 200, 0)) << "stretched over the item";
  // The 100 x 200 texture shrinks by 4 to fit the height of 50. The spare 75 pixels are halved and
  // cut to 37, so columns 37 to 61 are green and their neighbours show the background.
  i->set_keep_aspect_ratio(true);
  draw_frame();
  // 25 x 50 at 37 pixels from the left edge.
  EXPECT_TRUE(has_color(item_x + 36, item_y + 25, 0, 0, 255));
  EXPECT_TRUE(has_color(item_x + 37, item_y + 25, 0, 200, 0));
  EXPECT_TRUE(has_color(item_x + 61, item_y + 25, 0, 200, 0));
  EXPECT_TRUE(has_color(item_x + 62, item_y + 25, 0, 0, 255));

  bool valid = true;
  const gl::texture_rectangle red = solid_texture(8, 8, 200, 0, 0);
  // The provider is asked again for each frame: flipping valid changes the picture with no further
  // call on the icon. It also takes precedence over the green texture set before, which doesn't
  // come back when the provider returns an empty one.
  i->set_texture_provider([&valid, red]() { return valid ? red : gl::texture_rectangle(); });
  i->set_keep_aspect_ratio(false);
  draw_frame();
  EXPECT_TRUE(has_color(item_x + 50, item_y + 25, 200, 0, 0));
  valid = false;
  draw_frame();
  EXPECT_TRUE(has_color(item_x + 50, item_y + 25, 92, 92, 92)) << "an empty texture shows the placeholder";
  EXPECT_TRUE(has_color(item_x, item_y + 25, 0, 0, 0));
}

TEST_F(icon_drawing, set_texture_may_take_the_textures_size) {
  auto* i = place(new icon("", 5), 10, 10);
  // With true the item gives up its 10 x 10 for the texture's 24 x 12.
  i->set_texture(solid_texture(24, 12, 0, 200, 0), true);
  EXPECT_EQ(i->get_size(), vector2i(24, 12));
}

}  // namespace
}  // namespace oxel::oglui::test
