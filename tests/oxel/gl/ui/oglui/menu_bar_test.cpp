/*
 * Tests a menu bar as the application's top bar and, at the end, as a bar shared with a container.
 * A click on a button starts menu mode: the menu below it becomes the interface's popup, and
 * hovering or the arrow keys then switch to other menus. Choosing an entry, pressing outside or
 * pressing the bar again ends that mode. The checks therefore look at several things that must
 * agree: the popup, menu visibility, the buttons' on state, tracking() and the bar recorded in the
 * interface state.
 */
#include "oxel/gl/ui/oglui/menu_bar.h"

#include <gtest/gtest.h>

#include "menu_test_support.h"
#include "oxel/gl/ui/oglui/button.h"
#include "platform/window/virtual_keys.h"

namespace oxel::oglui {
namespace {

namespace vk = platform::window::vk;
using test::centre_of;
using test::ui;

// The application's top bar with three menus (File, Edit, View), Edit's button disabled
// when a test asks; each menu holds one command.
class menu_bar_input : public test::menu_fixture {
 protected:
  void SetUp() override {
    menu_fixture::SetUp();
    bar = new menu_bar("main", 5);
    const char* names[] = {"File", "Edit", "View"};
    // Menu i has id 60 + i and its single command has id 100 + i, so an event with id 61 comes
    // from Edit and one with 102 from View's command.
    for (int i = 0; i < 3; ++i) {
      auto* menu = new contextual_menu(names[i], 60 + i);
      menu->add_button(menu_button(std::string("Command ") + names[i], 100 + i));
      bar->insert_menu(menu);
    }
    ui().set_top_bar(bar);
  }
  // The popup may be one of the bar's menus, so it is dropped before the base fixture takes the
  // interface down.
  void TearDown() override {
    ui().set_popup(nullptr);
    menu_fixture::TearDown();
  }
  menu_bar_button& button(int i) { return *bar->get_menu_buttons().at(static_cast<std::size_t>(i)); }
  contextual_menu& menu(int i) { return *bar->get_menus().at(static_cast<std::size_t>(i)); }
  // Moves the pointer first, so that the bar already has the button under the pointer when the
  // press arrives.
  void press_at(const vector2i& p) {
    move_to(p);
    ui().on_mouse_button(p.x(), p.y(), 0, test::press);
  }
  void release_at(const vector2i& p) { ui().on_mouse_button(p.x(), p.y(), 0, test::release); }
  // Entries live in the menu's items widget, not directly in the menu.
  item* command(int i) { return menu(i).get_items_widget()->get_items().at(0); }

  menu_bar* bar = nullptr;
};

TEST_F(menu_bar_input, a_click_on_a_button_opens_its_menu_below_it_in_menu_mode) {
  click(centre_of(button(1)));
  EXPECT_EQ(ui().get_popup(), &menu(1));
  EXPECT_TRUE(menu(1).is_visible());
  EXPECT_TRUE(button(1).get_value());
  EXPECT_TRUE(tracking()) << "the release over the button keeps the menu open";
  EXPECT_EQ(detail::interface_state::menu_bar(ui()), bar);
  // The menu sits one margin left of the button and one margin below its bottom edge. A 20 pixel
  // high button with a margin of 2, for instance, gives an offset of (-2, 22).
  const int m = bar->get_margin();
  EXPECT_EQ(menu(1).get_position(),
            button(1).get_absolute_position() + vector2i(-m, button(1).get_height() + m));
  const std::vector<event> opened = of_kind(type_contextual_menu, event_type::menu);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].id, 61);
}

TEST_F(menu_bar_input, in_menu_mode_hovering_another_button_switches_menus_in_one_motion) {
  click(centre_of(button(0)));
  ASSERT_EQ(ui().get_popup(), &menu(0));
  // A single motion must do the whole switch: hide menu 0, turn its button off, open menu 2 and
  // make it the popup. No click is involved.
  move_to(centre_of(button(2)));
  EXPECT_FALSE(menu(0).is_visible());
  EXPECT_FALSE(button(0).get_value());
  EXPECT_TRUE(menu(2).is_visible());
  EXPECT_EQ(ui().get_popup(), &menu(2));
  EXPECT_TRUE(button(2).is_highlighted());
  EXPECT_FALSE(button(0).is_highlighted());
}

TEST_F(menu_bar_input, without_menu_mode_hovering_only_highlights) {
  move_to(centre_of(button(2)));
  EXPECT_TRUE(button(2).is_highlighted());
  EXPECT_FALSE(menu(2).is_visible());
  EXPECT_EQ(ui().get_popup(), nullptr);
}

TEST_F(menu_bar_input, a_second_press_on_the_bar_only_closes_the_menus) {
  click(centre_of(button(0)));
  // The press lands on another button, yet it just ends menu mode instead of opening that button's
  // menu. The release that follows must not open it either.
  press_at(centre_of(button(1)));
  EXPECT_FALSE(tracking());
  EXPECT_EQ(detail::interface_state::menu_bar(ui()), nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(menu(i).is_visible()) << i;
    EXPECT_FALSE(button(i).get_value()) << i;
  }
  release_at(centre_of(button(1)));
  EXPECT_FALSE(menu(1).is_visible());
}

TEST_F(menu_bar_input, a_press_on_a_disabled_button_or_beside_the_buttons_opens_nothing) {
  button(1).set_enabled(false);
  // Five pixels inside the bar's right end, at the height of the buttons but past the last of
  // them.
  const vector2i beside(bar->get_width() - 5, centre_of(button(0)).y());
  for (const vector2i& p : {centre_of(button(1)), beside}) {
    move_to(p);
    // The bar still takes the press, hence the true result, so it does not fall through to
    // whatever lies beneath.
    EXPECT_TRUE(ui().on_mouse_button(p.x(), p.y(), 0, test::press));
    EXPECT_FALSE(tracking());
    EXPECT_EQ(ui().get_popup(), nullptr);
    ui().on_mouse_button(p.x(), p.y(), 0, test::release);
  }
}

TEST_F(menu_bar_input, choosing_an_entry_reports_it_and_leaves_menu_mode) {
  click(centre_of(button(2)));
  // Drops the events from opening the menu, so that what remains comes from choosing the entry.
  events.clear();
  click(centre_of(*command(2)));
  const std::vector<event> pressed = of_kind(type_menu_button, event_type::button_pressed);
  ASSERT_EQ(pressed.size(), 1u);
  EXPECT_EQ(pressed[0].id, 102);
  EXPECT_FALSE(tracking());
  EXPECT_EQ(ui().get_popup(), nullptr);
  EXPECT_FALSE(menu(2).is_visible());
}

TEST_F(menu_bar_input, a_press_outside_the_bar_and_its_menus_ends_menu_mode) {
  click(centre_of(button(0)));
  // A point well below the bar and the open menu on the 800 x 600 surface.
  press_at({400, 500});
  EXPECT_FALSE(tracking());
  EXPECT_EQ(ui().get_popup(), nullptr);
  EXPECT_FALSE(menu(0).is_visible());
}

TEST_F(menu_bar_input, arrow_keys_move_the_open_menu_along_the_bar_skipping_disabled_buttons) {
  button(1).set_enabled(false);
  click(centre_of(button(0)));
  // From button 0, Right passes over disabled button 1 to 2, and a second Right wraps to 0. Left
  // from 0 then wraps the other way, back to 2.
  ui().on_key(vk::right, key_phases::first_press);
  ui().on_key(vk::right, key_phases::release);
  EXPECT_EQ(ui().get_popup(), &menu(2)) << "Edit is disabled";
  EXPECT_FALSE(menu(0).is_visible());
  EXPECT_TRUE(button(2).get_value());
  ui().on_key(vk::right, key_phases::first_press);
  ui().on_key(vk::right, key_phases::release);
  EXPECT_EQ(ui().get_popup(), &menu(0)) << "wraps around";
  ui().on_key(vk::left, key_phases::first_press);
  ui().on_key(vk::left, key_phases::release);
  EXPECT_EQ(ui().get_popup(), &menu(2));
  EXPECT_TRUE(tracking());
}

TEST_F(menu_bar_input, arrow_keys_do_nothing_to_a_menu_outside_menu_mode) {
  // The menu becomes the popup directly, without a click on its button, so the bar is not in menu
  // mode and the arrow key has nothing to move along.
  ui().set_popup(&menu(0));
  ui().on_key(vk::right, key_phases::first_press);
  EXPECT_EQ(ui().get_popup(), &menu(0));
}

TEST_F(menu_bar_input, lookups_by_id_find_entries_inside_the_menus) {
  EXPECT_EQ(ui().get_item(101, 0), command(1));
  EXPECT_EQ(bar->find_items(102, 0), std::vector<item*>{command(2)});
  EXPECT_TRUE(bar->contains(command(0)));
  EXPECT_EQ(bar->get_items().size(), 6u) << "three buttons, then three menus";
}

TEST_F(menu_bar_input, deleting_the_bar_ends_menu_mode) {
  click(centre_of(button(0)));
  ASSERT_TRUE(tracking());
  // The popup is one of the bar's own menus, so it is released before the bar goes. After
  // set_top_bar(nullptr), neither this test nor TearDown uses the fixture's bar pointer.
  ui().set_popup(nullptr);
  ui().set_top_bar(nullptr);
  EXPECT_FALSE(tracking());
  EXPECT_EQ(detail::interface_state::menu_bar(ui()), nullptr);
}

TEST_F(menu_bar_input, string_ids_reach_buttons_and_menu_entries) {
  // With true as the second argument the id spreads down from the bar to its buttons and on to the
  // entries inside the menus.
  bar->set_string_ids("deck", true);
  EXPECT_EQ(bar->get_string_id(), "deck");
  EXPECT_EQ(button(0).get_string_id(), "deck");
  EXPECT_EQ(command(1)->get_string_id(), "deck");
}

}  // namespace
}  // namespace oxel::oglui

namespace oxel::oglui {
namespace {

using shared_bar_input = test::menu_fixture;

TEST_F(shared_bar_input, a_containers_menu_bar_pushes_the_children_down_opens_its_menus_and_outlives_it) {
  // Held by a shared pointer here, so that the bar is still there to be checked once the panel has
  // been removed.
  auto bar = std::make_shared<menu_bar>("bar", 5);
  auto* menu = new contextual_menu("File", 60);
  menu->add_button(menu_button("Open", 100));
  bar->insert_menu(menu);
  auto* panel = new widget("panel", 7, true, true, true, vector2i(100, 100));
  auto* child = new button("child", 8);
  panel->add_item(child);
  test::ui().add_container(panel);
  // Taken before the bar is attached; afterwards the child must sit lower by exactly the bar's
  // height.
  const int child_y = child->get_position().y();
  panel->set_menu_bar(bar);
  EXPECT_EQ(child->get_position().y(), child_y + panel->get_menu_bar_height());
  EXPECT_EQ(bar->get_width(), panel->get_width());
  EXPECT_TRUE(panel->contains(bar->get_menu_buttons().at(0)));
  const vector2i on_button = centre_of(*bar->get_menu_buttons().at(0));
  move_to(on_button);
  EXPECT_EQ(test::ui().get_hover_item(), bar.get()) << "the bar takes the pointer for its buttons";
  click(on_button);
  EXPECT_TRUE(menu->is_visible());
  // Clears the popup before the panel that shows the bar goes away. The bar's parent must then be
  // reset, or it would keep pointing at the removed panel.
  test::ui().set_popup(nullptr);
  test::ui().remove_container(panel, true);
  EXPECT_EQ(bar->get_parent(), nullptr) << "the bar lives on without a parent";
}

}  // namespace
}  // namespace oxel::oglui
