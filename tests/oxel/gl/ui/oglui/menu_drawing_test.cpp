#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"
#include "tests/oxel/gl/ui/oglui/frame_test_support.h"

namespace oxel::oglui::test {
namespace {

bool near(int got, int expected) { return std::abs(got - expected) <= 3; }

using menu_drawing = frame_fixture;

// A point of the entry in surface pixels, `from_right` pixels inside its right
// end (clear of the label), at half its height.
vector2i inside_right_end(const item& entry, int from_right) {
  const vector2i corner = entry.get_absolute_position();
  return vector2i(corner.x() + entry.get_width() - from_right, corner.y() + entry.get_height() / 2);
}

TEST_F(menu_drawing, a_check_entry_shows_its_state_in_the_secondary_or_item_colour) {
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
  ui().set_popup(nullptr);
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
  menu->on_mouse_enter(opener.get_position() + vector2i(5, 5));
  ASSERT_TRUE(nested->is_visible());
  ASSERT_TRUE(menu->is_open_left());
  nested->set_fade_alpha(1.0f);
  clear();
  ui().render_frame();
  const item& far = *nested->get_items_widget()->get_items().at(0);
  const vector2i p = inside_right_end(far, 10);
  ASSERT_LT(p.x(), menu->get_position().x()) << "left of the menu";
  // A command that is not highlighted: grey 0.4 at intensity 0.4.
  EXPECT_TRUE(near(red(p.x(), p.y()), 41)) << red(p.x(), p.y());
  ui().set_popup(nullptr);
}

}  // namespace
}  // namespace oxel::oglui::test
