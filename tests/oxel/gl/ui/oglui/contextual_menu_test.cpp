/*
 * Tests context menus in two groups. The input tests open a menu by a right click on an item, move
 * or click over its entries, and check the reported events, the highlighting and which menus are
 * showing; a derived fixture adds a nested menu to the same setup. The build tests construct menus
 * directly and check widths, separators, shortcut texts, ownership of nested menus and the passing
 * on of the caller. In both groups the events are read back through of_kind(), which picks them by
 * item type and event type.
 */
#include <gtest/gtest.h>

#include <memory>

#include "menu_test_support.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui {
namespace {

using test::centre_of;
using test::child_at;
using test::input_panel;
using test::input_probe;
using test::ui;
using test::window_at;

constexpr int toggle_id = 200;
constexpr int command_id = 201;
constexpr int disabled_id = 202;
constexpr int nested_command_id = 300;

// The cast is unchecked, so the index must name a real menu entry. A separator is a plain line
// item in the same list and has to be read through get_items() instead.
menu_entry* entry(contextual_menu& menu, int index) {
  return static_cast<menu_entry*>(menu.get_items_widget()->get_items().at(static_cast<std::size_t>(index)));
}

// A window holding one item (id 11, string id "clip") whose right click opens
// a menu of a check entry, a command and a disabled command.
class contextual_menu_input : public test::menu_fixture {
 protected:
  // The caller covers (100, 100) to (200, 200), so the tests' click at (150, 150) hits its centre.
  // The entries get the indices 0, 1 and 2 in the order they are added, and entry() relies on that
  // order.
  void SetUp() override {
    menu_fixture::SetUp();
    input_panel* w = window_at(1, {0, 0}, {800, 600});
    caller = child_at(*w, 11, {100, 100}, {100, 100});
    caller->set_string_id("clip");
    menu = std::make_shared<contextual_menu>("menu", 77);
    menu->add_toggle(menu_toggle("Loop", toggle_id, false));
    menu->add_button(menu_button("Delete", command_id));
    menu->add_button(menu_button("Locked", disabled_id));
    entry(*menu, 2)->set_enabled(false);
    caller->set_contextual_menu(menu);
  }
  // Some tests end with the menu still open, and the interface hands its popup out as a plain
  // pointer. The popup is therefore cleared before the fixture gives up its share of the menu.
  void TearDown() override {
    ui().set_popup(nullptr);
    menu.reset();
    menu_fixture::TearDown();
  }
  // Opens the menu with the right button and then empties the event list, so that later counts see
  // only what the test itself causes. A failed ASSERT here leaves only this helper; the calling
  // test carries on.
  void open_at(const vector2i& p) {
    click(p, 2);
    ASSERT_EQ(ui().get_popup(), menu.get());
    events.clear();
  }
  // Presses and releases the left button over the entry.
  void choose(const item& it) { click(centre_of(it)); }

  input_probe* caller = nullptr;
  std::shared_ptr<contextual_menu> menu;
};

// The toggle starts as false, so one click has to give true both in the entry and in the event.
// The caller's id arrives in caller_id as well as i_value, and its string id in caller_string_id
// as well as s_value.
TEST_F(contextual_menu_input, a_check_entry_flips_before_it_reports_with_the_caller) {
  open_at({150, 150});
  auto* check = static_cast<menu_toggle*>(entry(*menu, 0));
  choose(*check);
  EXPECT_TRUE(check->get_value());
  const std::vector<event> changed = of_kind(type_menu_toggle, event_type::value_changed);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].id, toggle_id);
  EXPECT_TRUE(changed[0].b_value) << "the event carries the new state";
  EXPECT_EQ(changed[0].caller_id, 11);
  EXPECT_EQ(changed[0].i_value, 11);
  EXPECT_EQ(changed[0].caller_string_id, "clip");
  EXPECT_EQ(changed[0].s_value, "clip");
  EXPECT_EQ(ui().get_popup(), nullptr) << "a chosen entry closes the menu";
  EXPECT_FALSE(tracking());
}

TEST_F(contextual_menu_input, a_command_reports_button_pressed_with_the_caller) {
  open_at({150, 150});
  choose(*entry(*menu, 1));
  const std::vector<event> pressed = of_kind(type_menu_button, event_type::button_pressed);
  ASSERT_EQ(pressed.size(), 1u);
  EXPECT_EQ(pressed[0].id, command_id);
  EXPECT_EQ(pressed[0].caller_id, 11);
  EXPECT_EQ(pressed[0].s_value, "clip");
}

// The second choice proves that the menu is still usable after the click on the disabled entry:
// the enabled command reports exactly once and closes the menu.
TEST_F(contextual_menu_input, a_disabled_entry_does_nothing_and_the_menu_stays_open) {
  open_at({150, 150});
  choose(*entry(*menu, 2));
  EXPECT_TRUE(of_kind(type_menu_button, event_type::button_pressed).empty());
  EXPECT_EQ(ui().get_popup(), menu.get());
  EXPECT_TRUE(tracking());
  choose(*entry(*menu, 1));
  EXPECT_EQ(of_kind(type_menu_button, event_type::button_pressed).size(), 1u);
  EXPECT_EQ(ui().get_popup(), nullptr);
}

// The pointer goes from an enabled entry to a disabled one and then off the menu. The old
// highlight must go at the first step although the disabled entry takes none in its place.
TEST_F(contextual_menu_input, hovering_highlights_only_the_enabled_entry_under_the_pointer) {
  open_at({150, 150});
  move_to(centre_of(*entry(*menu, 1)));
  EXPECT_FALSE(entry(*menu, 0)->is_highlighted());
  EXPECT_TRUE(entry(*menu, 1)->is_highlighted());
  move_to(centre_of(*entry(*menu, 2)));
  EXPECT_FALSE(entry(*menu, 1)->is_highlighted());
  EXPECT_FALSE(entry(*menu, 2)->is_highlighted()) << "disabled";
  move_to({700, 500});
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(entry(*menu, i)->is_highlighted());
}

// A nested menu behind the fourth entry; the top menu opens where the test clicks.
class nested_menu_input : public contextual_menu_input {
 protected:
  // insert_item() both links the nested menu and creates the entry that opens it, so the button
  // can be fetched only afterwards. The nested menu is not deleted here because the menu it was
  // inserted into does that.
  void SetUp() override {
    contextual_menu_input::SetUp();
    nested = new contextual_menu("More", 78);
    nested->add_button(menu_button("Rename", nested_command_id));
    menu->insert_item(nested);
    button = menu->get_sub_menu_buttons().at(0);
  }
  contextual_menu* nested = nullptr;
  sub_menu_button* button = nullptr;
};

// The nested menu starts one margin past the right edge of its entry and one margin above its top.
// With an entry at (2, 50), 120 wide, and a margin of 2, it would be placed at (124, 48).
TEST_F(nested_menu_input, hovering_its_entry_opens_the_nested_menu_beside_it_for_the_same_caller) {
  open_at({150, 150});
  move_to(centre_of(*button));
  ASSERT_TRUE(nested->is_visible());
  EXPECT_TRUE(button->get_value());
  const int m = menu->get_items_widget()->get_margin();
  EXPECT_EQ(nested->get_position(), button->get_position() + vector2i(button->get_width() + m, -m));
  const std::vector<event> opened = of_kind(type_contextual_menu, event_type::menu);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].id, 78);
  EXPECT_EQ(opened[0].caller_id, 11) << "callers reach nested menus";

  events.clear();
  choose(*nested->get_items_widget()->get_items().at(0));
  const std::vector<event> pressed = of_kind(type_menu_button, event_type::button_pressed);
  ASSERT_EQ(pressed.size(), 1u);
  EXPECT_EQ(pressed[0].id, nested_command_id);
  EXPECT_EQ(pressed[0].caller_string_id, "clip");
  EXPECT_EQ(ui().get_popup(), nullptr);
  EXPECT_FALSE(nested->is_visible()) << "hiding a menu hides its nested menus";
  EXPECT_FALSE(button->get_value());
}

// Here the click itself opens the nested menu, with no separate hover first. Unlike a command,
// this entry must not close the menu when the button is released over it.
TEST_F(nested_menu_input, a_release_on_the_nested_menu_entry_keeps_the_menu_open) {
  open_at({150, 150});
  choose(*button);
  EXPECT_EQ(ui().get_popup(), menu.get());
  EXPECT_TRUE(nested->is_visible());
}

// Closing has to reset the entry as well as hide the menu: its value, which mirrors whether the
// nested menu is open, and its highlight both go back to false.
TEST_F(nested_menu_input, hovering_another_entry_closes_the_nested_menu) {
  open_at({150, 150});
  move_to(centre_of(*button));
  ASSERT_TRUE(nested->is_visible());
  move_to(centre_of(*entry(*menu, 0)));
  EXPECT_FALSE(nested->is_visible());
  EXPECT_FALSE(button->get_value());
  EXPECT_FALSE(button->is_highlighted());
}

TEST_F(nested_menu_input, near_the_right_edge_every_deeper_menu_opens_to_the_left) {
  auto* deeper = new contextual_menu("Deeper", 79);
  deeper->add_button(menu_button("Far", 301));
  nested->insert_item(deeper);
  open_at({150, 150});
  // Placed so that the nested menu would pass the right edge, the deeper one would not.
  const int x = 800 - menu->get_width() - nested->get_width() / 2;
  // Moved after opening, so the position is exact whatever the click gave. With widths of 120 and
  // 100, x is 800 - 120 - 50 = 630: the menu ends at 750 and a nested menu on its right would end
  // near 850, past 800. Once that one opens to the left, a deeper menu would have room on the
  // right again, yet it must follow to the left.
  menu->set_position(x, 150);
  move_to(centre_of(*button));
  ASSERT_TRUE(nested->is_visible());
  EXPECT_TRUE(menu->is_open_left());
  EXPECT_LT(nested->get_absolute_position().x(), x);
  move_to(centre_of(*nested->get_sub_menu_buttons().at(0)));
  ASSERT_TRUE(deeper->is_visible());
  EXPECT_TRUE(nested->is_open_left()) << "the chain keeps going left";
  EXPECT_LT(deeper->get_absolute_position().x(), nested->get_absolute_position().x());
}

// The nested menu has 13 entries, "Rename" and twelve rows, while the parent menu sits on the
// bottom edge at 600. The nested menu is pushed up just far enough to end there: one 210 high
// would start at y 390.
TEST_F(nested_menu_input, a_nested_menu_too_tall_for_the_space_below_ends_at_the_bottom) {
  for (int i = 0; i < 12; ++i) nested->add_button(menu_button("Row", 400 + i));
  open_at({150, 150});
  menu->set_position(150, 600 - menu->get_height());
  move_to(centre_of(*button));
  ASSERT_TRUE(nested->is_visible());
  EXPECT_EQ(nested->get_absolute_position().y() + nested->get_height(), 600);
}

// hit_test() takes a point relative to the menu, so the absolute position is subtracted first. The
// same point must miss once the nested menu is hidden, which shows that the hit came from it and
// not from the entry list.
TEST_F(nested_menu_input, the_pointer_finds_nested_menus_outside_the_menu_rectangle) {
  open_at({150, 150});
  move_to(centre_of(*button));
  const vector2i inside_nested = centre_of(*nested->get_items_widget()->get_items().at(0));
  const vector2i local = inside_nested - menu->get_absolute_position();
  EXPECT_GE(local.x(), menu->get_items_widget()->get_width()) << "beside the entry list";
  EXPECT_TRUE(menu->hit_test(local));
  nested->hide();
  EXPECT_FALSE(menu->hit_test(local));
}

using contextual_menu_build = test::menu_fixture;

// A nested menu that counts its destruction.
class counted_menu : public contextual_menu {
 public:
  counted_menu(int id, int* destroyed) : contextual_menu("counted", id), destroyed_(destroyed) {}
  ~counted_menu() override { ++*destroyed_; }

 private:
  // Not owned. The counter must outlive the menu, so the test declares it outside the block that
  // destroys the menu.
  int* destroyed_;
};

// The counter goes to 1 with clear() and to 2 when the menu leaves its block. A nested menu that
// stayed listed after clear() would be deleted a second time by the destructor.
TEST_F(contextual_menu_build, clearing_deletes_entries_and_nested_menus_once) {
  int destroyed = 0;
  {
    contextual_menu menu("menu", 77);
    menu.add_button(menu_button("Go", 1));
    menu.insert_item(new counted_menu(78, &destroyed));
    menu.clear();
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(menu.get_sub_menus().empty());
    EXPECT_TRUE(menu.get_items_widget()->get_items().empty());
    EXPECT_EQ(menu.get_items_width(), 0);
    menu.add_button(menu_button("Again", 2));
    EXPECT_EQ(menu.get_items_widget()->get_item_count(), 1) << "the menu works after clearing";
    menu.insert_item(new counted_menu(79, &destroyed));
  }
  EXPECT_EQ(destroyed, 2) << "the destructor deletes the nested menus";
}

// The common width follows the widest entry at each addition. The third, longer label must
// therefore widen the two entries that were added before it, not only set its own width.
TEST_F(contextual_menu_build, entries_share_the_widest_entrys_width) {
  contextual_menu menu("menu", 77);
  menu.add_toggle(menu_toggle("A fairly long label for a check entry", 1, false));
  menu.add_button(menu_button("Go", 2));
  const int wide = menu.get_items_width();
  EXPECT_EQ(entry(menu, 0)->get_width(), wide);
  EXPECT_EQ(entry(menu, 1)->get_width(), wide) << "the narrow entry was widened";
  menu.add_toggle(menu_toggle("An even longer label that widens every entry of the menu", 3, false));
  const int wider = menu.get_items_width();
  EXPECT_GT(wider, wide);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(entry(menu, i)->get_width(), wider) << i;
}

// The separator is fetched once and checked again after a wider entry has been added, so the
// widening has to change the existing line rather than put a new one in its place.
TEST_F(contextual_menu_build, separators_take_the_common_width_and_widen_with_the_entries) {
  contextual_menu menu("menu", 77);
  menu.add_button(menu_button("Go", 1));
  menu.add_separator();
  item* separator = menu.get_items_widget()->get_items().at(1);
  EXPECT_EQ(separator->get_type(), type_line);
  EXPECT_EQ(separator->get_size(), vector2i(menu.get_items_width(), 6));
  menu.add_button(menu_button("A label long enough to widen the whole menu", 2));
  EXPECT_EQ(separator->get_width(), menu.get_items_width());
}

// The entry finds its shortcut by comparing its own id, 42, with the target of the registered
// binding; the equal label "Save" on id 43 is not enough. The binding is registered first because
// the entry's width is read right after it is built.
TEST_F(contextual_menu_build, a_key_binding_of_the_entry_id_shows_its_text) {
  ui().add_global_key_shortcut(
      key_shortcut("Save", "File", 'S', true, false, true, 42, bit_field<std::uint32_t>(2), false));
  menu_button bound("Save", 42);
  menu_button unbound("Save", 43);
  EXPECT_EQ(bound.get_shortcut_text(), "Ctrl+Shift+S");
  EXPECT_TRUE(unbound.get_shortcut_text().empty());
  EXPECT_GT(bound.get_width(), unbound.get_width()) << "room for the shortcut text";
}

TEST_F(contextual_menu_build, a_command_is_never_narrower_than_a_default_item) {
  menu_button command("Go", 1);
  EXPECT_EQ(command.get_width(), default_item_width);
}

// An explicit size overrides the width derived from the label, so the text has to be shortened
// until it is less than 56 wide. The length check comes first because size() - 3 would wrap around
// on a shorter string.
TEST_F(contextual_menu_build, a_label_too_long_for_a_fixed_width_is_elided) {
  menu_button command("A label much too long for the entry", 1);
  command.set_size(60, 16);
  const std::string shown = command.get_displayed_label();
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  EXPECT_LT(command.get_label_size().x(), 60 - 4);
}

// Inserting a menu that already has a parent logs one assertion but does not refuse the call: the
// parent becomes the second menu, which also lists it. The expected assertion is confined to the
// block around that single call.
TEST_F(contextual_menu_build, nesting_a_menu_that_has_a_parent_is_reported_and_still_done) {
  contextual_menu first("first", 1);
  contextual_menu second("second", 2);
  auto* shared = new contextual_menu("shared", 3);
  first.insert_item(shared);
  oxel::test::log_capture log;
  {
    oxel::test::expect_assertions expected_assertions;
    second.insert_item(shared);
  }
  EXPECT_EQ(log.count(ERROR, "contextual menu already have a parent"), 1);
  EXPECT_EQ(shared->get_parent(), &second);
  EXPECT_EQ(second.get_sub_menus().size(), 1u);
}

// The chain is linked from the bottom up before the caller is set on the top menu, so the values
// have to travel down two levels.
TEST_F(contextual_menu_build, set_caller_reaches_every_nested_menu) {
  contextual_menu top("top", 1);
  auto* middle = new contextual_menu("middle", 2);
  auto* bottom = new contextual_menu("bottom", 3);
  middle->insert_item(bottom);
  top.insert_item(middle);
  top.set_caller(11, "clip");
  EXPECT_EQ(bottom->get_caller_id(), 11);
  EXPECT_EQ(bottom->get_caller_string_id(), "clip");
}

// The event's id is the button's index among the nested menus, here 1, and not the id 3 of the
// menu it opens. set_value() is followed by an explicit post, and the event is read after the
// queue has been delivered.
TEST_F(contextual_menu_build, nested_menu_buttons_report_their_index) {
  contextual_menu top("top", 1);
  top.insert_item(new contextual_menu("a", 2));
  top.insert_item(new contextual_menu("b", 3));
  sub_menu_button* second = top.get_sub_menu_buttons().at(1);
  EXPECT_EQ(second->get_index(), 1);
  EXPECT_EQ(second->get_label(), "b");
  second->set_value(true);
  second->post_value_changed();
  ui().deliver_events();
  const std::vector<event> changed = of_kind(type_sub_menu_button, event_type::value_changed);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].id, 1);
  EXPECT_TRUE(changed[0].b_value);
}

}  // namespace
}  // namespace oxel::oglui
