/*
 * Renders menus, menu bars and container backgrounds, then reads back single pixels to see what
 * was drawn where. Each test sets up its widgets, clears the surface, renders one frame and
 * samples points chosen to miss labels and borders. Where the colour can be worked out, it is
 * compared with a number; elsewhere a pixel is compared with the same place in an earlier frame,
 * so the theme's exact colours do not matter. Menus shown as popups are detached again before
 * their shared pointers end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/menu_bar.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"
#include "tests/oxel/gl/ui/oglui/frame_test_support.h"

namespace oxel::oglui::test {
namespace {

// Channels run from 0 to 255, and a difference of up to 3 allows for rounding in blending.
bool near(int got, int expected) { return std::abs(got - expected) <= 3; }

using menu_drawing = frame_fixture;

// A point of the entry in surface pixels, `from_right` pixels inside its right
// end (clear of the label), at half its height.
vector2i inside_right_end(const item& entry, int from_right) {
  // With from_right = 6, an entry at x = 10 that is 100 wide gives x = 104.
  const vector2i corner = entry.get_absolute_position();
  return vector2i(corner.x() + entry.get_width() - from_right, corner.y() + entry.get_height() / 2);
}

TEST_F(menu_drawing, a_check_entry_shows_its_state_in_the_secondary_or_item_colour) {
  // Pure red leaves the green channel at 0, which tells the secondary colour from the white of the
  // off state, where red and green are equal. The expected reds are 0.4 * 255 = 102 and 0.2 * 255
  // = 51.
  ui().set_secondary_color(color4(1.0, 0.0, 0.0, 1.0));
  auto menu = std::make_shared<contextual_menu>("menu", 77);
  menu->add_toggle(menu_toggle("On", 1, true));
  menu->add_toggle(menu_toggle("Off", 2, false));
  menu->set_position(10, 10);
  ui().set_popup(menu.get());
  clear();
  ui().render_frame();
  const auto& items = menu->get_items_widget()->get_items();
  const vector2i on = inside_right_end(*items.at(0), 6);
  const vector2i off = inside_right_end(*items.at(1), 6);
  // Mode 3 at intensity 0.4 of pure red; the off state is white at intensity 0.2.
  EXPECT_TRUE(near(red(on.x(), on.y()), 102)) << red(on.x(), on.y());
  EXPECT_EQ(pixel(on.x(), on.y())[1], 0);
  EXPECT_TRUE(near(red(off.x(), off.y()), 51)) << red(off.x(), off.y());
  EXPECT_EQ(pixel(off.x(), off.y())[1], red(off.x(), off.y()));
  // The interface was given a plain pointer, so it must let go before the shared pointer deletes
  // the menu.
  ui().set_popup(nullptr);
}

// A window with a title bar at (10, 10), 120 x 80, over a black surface.
test_window* framed_window() {
  auto* w = new test_window("panel", 1, true, true);
  ui().add_container(w);
  w->set_position(10, 10);
  w->set_size(120, 80);
  // Full alpha from the start, so that one frame shows the final colours instead of a step of the
  // fade.
  w->set_fade_alpha(1.0f);
  return w;
}

TEST_F(menu_drawing, a_container_draws_its_menu_bar_under_the_title_bar_across_its_width) {
  test_window* w = framed_window();
  // The sample lies 5 pixels under the title bar. It falls inside the strip only if the bar is
  // higher than that, which the ASSERT_GT below makes sure of.
  const vector2i empty = w->get_absolute_position() + vector2i(60, w->get_bar_size().y() + 5);
  clear();
  ui().render_frame();
  // The colour without a bar serves as the reference for the pixel below the strip and for the
  // hidden bar.
  const int without_bar = red(empty.x(), empty.y());
  // Unnamed: a bar draws its name at its right end.
  auto bar = std::make_shared<menu_bar>("", 2);
  w->set_menu_bar(bar);
  ASSERT_GT(w->get_menu_bar_height(), 5);
  EXPECT_EQ(bar->get_position(), vector2i(0, w->get_bar_size().y()));
  EXPECT_EQ(bar->get_width(), w->get_width());
  clear();
  ui().render_frame();
  // The strip: the container colour at 0.55, well above the window's own dark background.
  const vector2i below = empty + vector2i(0, w->get_menu_bar_height());
  EXPECT_EQ(red(below.x(), below.y()), without_bar) << "nothing drawn below the bar";
  EXPECT_NE(red(empty.x(), empty.y()), without_bar) << "the bar's strip";
  const vector2i right_end = w->get_absolute_position() + vector2i(w->get_width() - 3, w->get_bar_size().y() + 5);
  EXPECT_EQ(pixel(right_end.x(), right_end.y()), pixel(empty.x(), empty.y())) << "across the whole width";
  bar->set_visible(false);
  // The layout and the frame are both redone after hiding, and the sample must return to its first
  // colour.
  w->update_layout();
  clear();
  ui().render_frame();
  EXPECT_EQ(red(empty.x(), empty.y()), without_bar) << "a hidden bar is not drawn";
}

TEST_F(menu_drawing, a_background_texture_fills_the_container_below_its_title_bar) {
  test_window* w = framed_window();
  auto texture = std::make_shared<gl::texture_rectangle>();
  std::vector<std::uint8_t> bytes;
  // Sixteen opaque green pixels fill the 4 x 4 texture.
  for (int i = 0; i < 16; ++i) bytes.insert(bytes.end(), {0, 200, 0, 255});
  texture->create(4, 4, bytes.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  w->set_background_texture(texture);
  // Full opacity keeps the texture's green at 200 instead of mixing it with what lies behind.
  ui().set_widget_opacity(1.0f);
  clear();
  ui().render_frame();
  const vector2i corner = w->get_absolute_position();
  const int title = w->get_bar_size().y();
  // The window is 120 x 80, so these points are in its middle, 2 pixels from the left and bottom
  // edges, and just under the title bar near the right edge. Together they show that the small
  // texture is stretched over the whole area.
  for (const vector2i at : {vector2i(60, title + 20), vector2i(2, 78), vector2i(117, title + 1)}) {
    SCOPED_TRACE(testing::Message() << "at " << at.x() << ", " << at.y());
    const gl::test::rgba p = pixel(corner.x() + at.x(), corner.y() + at.y());
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 200);
    EXPECT_EQ(p[2], 0);
  }
  EXPECT_NE(pixel(corner.x() + 60, corner.y() + title / 2)[1], 200) << "the title bar is not covered";
  // y = 85 is 5 pixels past the 80 pixel height, where the surface is still black.
  EXPECT_EQ(pixel(corner.x() + 60, corner.y() + 85)[1], 0) << "nothing below the container";
  w->set_background_texture(nullptr);
  clear();
  ui().render_frame();
  EXPECT_NE(pixel(corner.x() + 60, corner.y() + title + 20)[1], 200);
}

TEST_F(menu_drawing, a_nested_menu_opened_to_the_left_is_drawn_outside_the_menu) {
  auto menu = std::make_shared<contextual_menu>("menu", 77);
  auto* nested = new contextual_menu("More", 78);
  nested->add_button(menu_button("Far", 3));
  menu->insert_item(nested);
  // Too close to the right edge for the nested menu to open on the right.
  menu->set_position(surface_width - 30, 10);
  ui().set_popup(menu.get());
  sub_menu_button& opener = *menu->get_sub_menu_buttons().at(0);
  // Enters the menu directly with a point relative to it, 5 pixels inside the opener, which opens
  // the nested menu without a click.
  menu->on_mouse_enter(opener.get_position() + vector2i(5, 5));
  ASSERT_TRUE(nested->is_visible());
  ASSERT_TRUE(menu->is_open_left());
  nested->set_fade_alpha(1.0f);
  clear();
  ui().render_frame();
  const item& far = *nested->get_items_widget()->get_items().at(0);
  const vector2i p = inside_right_end(far, 10);
  // The sample must lie outside the parent menu, or it could not show that the nested menu is
  // drawn beyond the parent's bounds.
  ASSERT_LT(p.x(), menu->get_position().x()) << "left of the menu";
  // A command that is not highlighted: grey 0.4 at intensity 0.4.
  EXPECT_TRUE(near(red(p.x(), p.y()), 41)) << red(p.x(), p.y());
  ui().set_popup(nullptr);
}

}  // namespace
}  // namespace oxel::oglui::test
