// Where menus open: each one lies on the screen, and every entry of a menu
// taller than the screen can still be reached and chosen.
#include "oxel/gl/ui/oglui/menu_placement.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "menu_test_support.h"
#include "oxel/gl/ui/oglui/menu_bar.h"

namespace oxel::oglui {
namespace {

using test::centre_of;
using test::ui;

// An 800 x 600 room, as the fixtures' surface.
constexpr menu_rectangle room{0, 0, 800, 600};

// Rectangles are read as left, top, right, bottom, so {100, 200, 160, 220} is a button 60 wide and
// 20 high. `size` is the menu's natural width and height, `position` the expected top left corner.
// An expected height below `size.y()` means that the menu scrolls.
struct drop_case {
  const char* name;
  menu_rectangle anchor;
  vector2i size;
  vector2i position;
  int height;
};

class drop_down : public ::testing::TestWithParam<drop_case> {};

// With the anchor from row 300 to 320 there are 300 rows above it and 600 - 320 = 280 below. A
// menu 450 high fits neither, so it goes above, at y 0, cut to 300. Room that is exactly used up
// still counts as a fit: below row 220 a menu of 380 ends at 600 and keeps its full height.
TEST_P(drop_down, opens_below_or_above_its_anchor_else_where_it_fits_else_scrolls) {
  const drop_case& c = GetParam();
  const menu_place got = place_drop_down(c.anchor, c.size, room);
  EXPECT_EQ(got.position, c.position);
  EXPECT_EQ(got.height, c.height);
}

// A bar button 60 x 20; menus 150 wide.
INSTANTIATE_TEST_SUITE_P(
    placement, drop_down,
    ::testing::Values(drop_case{"room_below", {100, 200, 160, 220}, {150, 300}, {100, 220}, 300},
                      drop_case{"exactly_the_room_below", {100, 200, 160, 220}, {150, 380}, {100, 220}, 380},
                      drop_case{"room_above_only", {100, 500, 160, 520}, {150, 300}, {100, 200}, 300},
                      drop_case{"exactly_the_room_above", {100, 500, 160, 520}, {150, 500}, {100, 0}, 500},
                      // Neither side: the side with more room, scrolling there, never over the bar.
                      drop_case{"neither_side_more_room_above", {100, 300, 160, 320}, {150, 450}, {100, 0}, 300},
                      drop_case{"neither_side_more_room_below", {100, 200, 160, 220}, {150, 450}, {100, 220}, 380},
                      drop_case{"taller_than_the_screen", {100, 300, 160, 320}, {150, 900}, {100, 0}, 300},
                      // Across: ends inside the room, never starts left of it.
                      drop_case{"near_the_right_edge", {700, 0, 760, 20}, {150, 100}, {650, 20}, 100},
                      drop_case{"wider_than_the_screen", {700, 0, 760, 20}, {900, 100}, {0, 20}, 100}),
    [](const auto& info) { return std::string(info.param.name); });

// `size` is again the natural size. Only `height` may differ from it, when the menu is taller than
// the room.
struct point_case {
  const char* name;
  vector2i point;
  vector2i size;
  vector2i position;
  int height;
};

class at_point : public ::testing::TestWithParam<point_case> {};

// Both axes move only as far as needed. From (710, 510) a menu of 150 x 120 goes to (800 - 150,
// 600 - 120) = (650, 480). At 700 high the same step would give y -100, so the top stops at 0 and
// the height is cut to 600.
TEST_P(at_point, opens_at_the_point_moved_onto_the_screen_else_scrolls) {
  const point_case& c = GetParam();
  const menu_place got = place_at_point(c.point, c.size, room);
  EXPECT_EQ(got.position, c.position);
  EXPECT_EQ(got.height, c.height);
}

INSTANTIATE_TEST_SUITE_P(
    placement, at_point,
    ::testing::Values(point_case{"room_there", {100, 100}, {150, 200}, {100, 100}, 200},
                      point_case{"near_the_bottom_right", {710, 510}, {150, 120}, {650, 480}, 120},
                      point_case{"taller_than_the_screen", {100, 300}, {150, 700}, {100, 0}, 600}),
    [](const auto& info) { return std::string(info.param.name); });

// `left` is the side asked for, `opens_left` the side the menu is expected to end up on. They
// differ when the side asked for has no room: an entry ending at x 750 leaves 50 columns for a
// menu 150 wide, so it opens left at 600 - 150 = 450.
struct beside_case {
  const char* name;
  menu_rectangle entry;
  vector2i size;
  bool left;
  vector2i position;
  int height;
  bool opens_left;
};

class beside : public ::testing::TestWithParam<beside_case> {};

TEST_P(beside, opens_beside_its_entry_inside_the_screen_else_scrolls) {
  const beside_case& c = GetParam();
  // Starts as the opposite of the expected answer, so a call that leaves the flag untouched fails
  // the case.
  bool opens_left = !c.opens_left;
  const menu_place got = place_beside(c.entry, c.size, room, c.left, &opens_left);
  EXPECT_EQ(got.position, c.position);
  EXPECT_EQ(got.height, c.height);
  EXPECT_EQ(opens_left, c.opens_left);
}

// An entry 150 x 20 at (300, y); nested menus 150 wide.
INSTANTIATE_TEST_SUITE_P(
    placement, beside,
    ::testing::Values(beside_case{"room_right_and_below", {300, 100, 450, 120}, {150, 200}, false, {450, 100}, 200, false},
                      beside_case{"chained_left", {300, 100, 450, 120}, {150, 200}, true, {150, 100}, 200, true},
                      beside_case{"no_room_right", {600, 100, 750, 120}, {150, 200}, false, {450, 100}, 200, true},
                      beside_case{"asked_left_without_room_there", {50, 100, 200, 120}, {150, 200}, true, {200, 100}, 200, false},
                      beside_case{"moved_up_to_end_at_the_bottom", {300, 500, 450, 520}, {150, 300}, false, {450, 300}, 300, false},
                      beside_case{"taller_than_the_screen", {300, 500, 450, 520}, {150, 800}, false, {450, 0}, 600, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Entry i reports 500 + i, well apart from the ids given to the menus, bars and windows here, so a
// reported id names exactly one entry of a menu.
constexpr int first_entry_id = 500;

// A menu of `count` commands numbered from `first_entry_id`.
contextual_menu* tall_menu(const std::string& name, int id, int count) {
  // The pointer is returned raw and the caller settles who holds it: the tests pass it to
  // insert_menu or insert_item, or wrap it in a shared_ptr.
  auto* menu = new contextual_menu(name, id);
  for (int i = 0; i < count; ++i) menu->add_button(menu_button("Entry " + std::to_string(i), first_entry_id + i));
  return menu;
}

// A window near the bottom of the surface with a menu bar whose first menu
// has `count` entries, as the editors' windows have.
class menu_on_screen : public test::menu_fixture {
 protected:
  // Has to run before menu(), button(), top() or bottom(), since `bar` is null until then. `y`
  // decides how much room the bar has above and below it.
  void open_window(int y, int count) {
    window = test::window_at(1, {100, y}, {400, 100});
    bar = std::make_shared<menu_bar>("bar", 5);
    bar->insert_menu(tall_menu("File", 60, count));
    window->set_menu_bar(bar);
  }
  // The popup is cleared before the base fixture tears down, so no menu is still open at that
  // point.
  void TearDown() override {
    ui().set_popup(nullptr);
    menu_fixture::TearDown();
  }
  contextual_menu& menu() { return *bar->get_menus().at(0); }
  menu_bar_button& button() { return *bar->get_menu_buttons().at(0); }
  item& entry(contextual_menu& m, int i) { return *m.get_items_widget()->get_items().at(static_cast<std::size_t>(i)); }
  // The surface rows the menu covers.
  int top() { return menu().get_absolute_position().y(); }
  // One past the last row covered: a menu at row 0 with height 600 gives 600, which can be
  // compared directly with the surface height.
  int bottom() { return top() + menu().get_height(); }
  // Chooses the entry with a click and answers the command it reported (-1 for none).
  int choose(const item& it) {
    // Presses recorded by earlier clicks, such as the one that opened the menu, must not be
    // counted. Two or more presses from one click also give -1, so a double report fails too.
    events.clear();
    click(centre_of(it));
    const std::vector<event> pressed = of_kind(type_menu_button, event_type::button_pressed);
    return pressed.size() == 1 ? pressed[0].id : -1;
  }

  test::input_panel* window = nullptr;
  std::shared_ptr<menu_bar> bar;
};

TEST_F(menu_on_screen, a_menu_without_room_below_its_bar_opens_above_it_whole) {
  open_window(450, 20);
  // Read while the menu is still closed, as opening it may cut the height.
  const int natural = menu().get_height();
  ASSERT_GT(button().get_absolute_position().y() + button().get_height() + natural, 600)
      << "the fixture's menu must not fit below its bar";
  click(centre_of(button()));
  ASSERT_EQ(ui().get_popup(), &menu());
  EXPECT_LE(bottom(), button().get_absolute_position().y()) << "above the bar";
  EXPECT_GE(top(), 0);
  EXPECT_EQ(menu().get_height(), natural) << "whole, without scrolling";
  EXPECT_EQ(choose(entry(menu(), 19)), first_entry_id + 19) << "the last entry is chosen with the pointer";
}

// Nearly all of this test depends on the menu being cut to the room above the bar, so its natural
// height is checked before it is opened.
TEST_F(menu_on_screen, a_menu_taller_than_the_screen_scrolls_to_its_last_entry) {
  open_window(300, 60);
  ASSERT_GT(menu().get_height(), 600) << "the fixture's menu must be taller than the screen";
  click(centre_of(button()));
  ASSERT_EQ(ui().get_popup(), &menu());
  // The room above the bar is the larger: the menu takes it, clear of the bar.
  EXPECT_EQ(top(), 0);
  EXPECT_LE(bottom(), button().get_absolute_position().y());
  // Together with the line before, this pins the lower edge to within 20 pixels of the bar: the
  // menu uses the room above it and does not stop far short.
  EXPECT_GT(bottom(), button().get_absolute_position().y() - 20);
  // With the menu at row 0, a first entry lying exactly one margin down means that nothing has
  // been scrolled yet.
  EXPECT_EQ(entry(menu(), 0).get_absolute_position().y(), menu().get_items_widget()->get_margin())
      << "the first entry shows first";
  // Items keep reporting their position while scrolled out of view, so the loop can compare the
  // last entry's lower edge with the menu's.
  item& last = entry(menu(), 59);
  const int end = bottom();
  // The wheel over the menu brings the last entry into view, bounded by the entry count.
  for (int turn = 0; turn < 60 && last.get_absolute_position().y() + last.get_height() > end; ++turn)
    ui().on_mouse_button(centre_of(entry(menu(), 0)).x(), end / 2, 0, test::wheel_towards);
  ASSERT_LE(last.get_absolute_position().y() + last.get_height(), end) << "the wheel never showed the last entry";
  EXPECT_EQ(choose(last), first_entry_id + 59);
  EXPECT_EQ(ui().get_popup(), nullptr) << "choosing closes the menu";
  EXPECT_GT(menu().get_height(), 600) << "closed, the menu is whole again";
}

// The outer menu has only 3 entries, so the scrolling seen here is the nested menu's own. Both
// menus number their entries from 500, but 559 exists only in the nested one.
TEST_F(menu_on_screen, a_nested_menu_taller_than_the_screen_scrolls_beside_its_entry) {
  open_window(300, 3);
  contextual_menu* nested = tall_menu("More", 61, 60);
  menu().insert_item(nested);
  click(centre_of(button()));
  ASSERT_EQ(ui().get_popup(), &menu());
  sub_menu_button& opener = *menu().get_sub_menu_buttons().at(0);
  // Hovering over the opener is enough to show the nested menu; no click is sent.
  move_to(centre_of(opener));
  ASSERT_TRUE(nested->is_visible());
  EXPECT_EQ(nested->get_absolute_position().y(), 0);
  EXPECT_EQ(nested->get_absolute_position().y() + nested->get_height(), 600);
  EXPECT_GE(nested->get_absolute_position().x(), opener.get_absolute_position().x() + opener.get_width())
      << "beside its entry";
  item& last = entry(*nested, 59);
  // Row 300 is the middle of a menu that fills rows 0 to 600. The first entry's own row would not
  // do, because that entry scrolls away.
  const vector2i over(centre_of(entry(*nested, 0)).x(), 300);
  for (int turn = 0; turn < 60 && last.get_absolute_position().y() + last.get_height() > 600; ++turn) {
    // The pointer was last on the opener, so it is brought over the nested menu before the wheel
    // turns.
    move_to(over);
    ui().on_mouse_button(over.x(), over.y(), 0, test::wheel_towards);
  }
  ASSERT_LE(last.get_absolute_position().y() + last.get_height(), 600) << "the wheel never showed the last entry";
  EXPECT_EQ(choose(last), first_entry_id + 59);
}

// The window covers the whole surface, and the click at (150, 150) lands in the child that spans
// 100 to 200 on both axes. The menu keeps the pointer's x of 150, while its y moves up to 0
// because it is taller than the surface.
TEST_F(menu_on_screen, a_right_click_menu_taller_than_the_screen_scrolls_from_the_top) {
  test::input_panel* w = test::window_at(2, {0, 0}, {800, 600});
  test::input_probe* caller = test::child_at(*w, 11, {100, 100}, {100, 100});
  std::shared_ptr<contextual_menu> menu(tall_menu("menu", 77, 60));
  caller->set_contextual_menu(menu);
  click({150, 150}, 2);
  ASSERT_EQ(ui().get_popup(), menu.get());
  EXPECT_EQ(menu->get_absolute_position(), vector2i(150, 0));
  EXPECT_EQ(menu->get_height(), 600);
  // Entry 0 can be clicked straight away, so the cut menu starts unscrolled.
  EXPECT_EQ(choose(entry(*menu, 0)), first_entry_id);
}

}  // namespace
}  // namespace oxel::oglui
