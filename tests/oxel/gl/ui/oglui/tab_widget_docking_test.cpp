/*
 * Moves pages of a tab widget between two states and checks what each change touches. A docked
 * page is a child of the tab widget, while a detached one has no parent and is registered with
 * ui() as a window of its own, yet keeps its page index. Pages change state through the icon of
 * their row, through detach_tab, or through the close event of a detached window. Further tests
 * cover deletion in both states, pages placed under their tabs, and the lookup of a row by page
 * index.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tab_widget_test_support.h"

namespace oxel::oglui {
namespace {

using test::probe_container;
using test::row_event;
using test::ui;

using tab_widget_docking = test::tab_widget_fixture;

// Tells the two states apart: a detached page is among the top containers, a docked one is not.
bool registered(const container* c) {
  const auto& top = ui().get_top_containers();
  return std::find(top.begin(), top.end(), c) != top.end();
}

// A page that counts its destruction.
probe_container* counted_page(const std::string& name, int* destroyed) {
  return new probe_container(name, invalid_id, type_widget, destroyed);
}

// The row is looked up by its custom id, which holds the page index, and not by its place in the
// list. The page must have a row, since the result is used without a null check.
int icon_of(const tab_widget& t, int page) {
  return t.get_tab_list()->find_item_by_custom_id(page)->get_icon_style();
}

TEST_F(tab_widget_docking, the_page_list_shows_a_dock_icon_per_page) {
  tab_widget* t = make_tabs(3);
  t->set_tab_bar_mode(1);
  EXPECT_EQ(t->get_tab_list()->get_layout_mode(), 2);
  EXPECT_FALSE(t->get_tab_combo()->is_visible());
  EXPECT_FALSE(t->get_scroll_left_button()->is_visible());
  EXPECT_FALSE(t->get_action_button()->is_visible());
  for (int page = 0; page < 3; ++page) {
    EXPECT_TRUE(t->get_tab_list()->find_item_by_custom_id(page)->is_icon_shown());
    EXPECT_EQ(icon_of(*t, page), 100);
  }

  t->set_scroll_step(50);
  t->set_list_width_in_rows(2);
  const int row = t->get_tab_list()->get_items_size().x();
  // Two rows plus 20 pixels, but at least 50. Rows 100 wide give 220, while rows 10 wide would
  // give 40 and so end up at 50.
  const int expected = std::max(50, 2 * row + 20);
  EXPECT_EQ(t->get_tab_clip()->get_width(), expected);
  EXPECT_EQ(t->get_tab_list()->get_width(), expected);
  EXPECT_EQ(t->get_min_size().x(), expected);

  t->set_tab_bar_mode(0);
  EXPECT_EQ(t->get_tab_list()->get_layout_mode(), 1);
  EXPECT_FALSE(t->get_tab_list()->get_list_item(0)->is_icon_shown());
}

// The same row event toggles the page: the first detaches it, the second docks it. Icon 100 stands
// for a docked page and 101 for a detached one. The string id "1" is the page's index as text,
// which a later close event carries back to find the page.
TEST_F(tab_widget_docking, the_icon_detaches_a_page_into_a_window_and_docks_it_back) {
  tab_widget* t = make_tabs(3);
  t->set_tab_bar_mode(1);
  container* page = t->get_tab(1);
  t->on_list_event(row_event(event_type::button_pressed, 1));

  EXPECT_EQ(page->get_parent(), nullptr);
  EXPECT_TRUE(registered(page));
  EXPECT_EQ(t->get_tab(1), page) << "a detached page keeps its place";
  EXPECT_TRUE(page->is_visible());
  EXPECT_TRUE(page->has_title_bar());
  EXPECT_FALSE(page->is_fixed());
  EXPECT_TRUE(page->has_close_button());
  EXPECT_EQ(page->get_close_button_style(), 13);
  EXPECT_TRUE(page->has_minimize_button());
  EXPECT_EQ(page->get_string_id(), "1");
  EXPECT_EQ(icon_of(*t, 1), 101);

  t->on_list_event(row_event(event_type::button_pressed, 1));
  EXPECT_EQ(page->get_parent(), t);
  EXPECT_FALSE(registered(page));
  EXPECT_FALSE(page->has_title_bar());
  EXPECT_TRUE(page->is_fixed());
  EXPECT_FALSE(page->has_close_button());
  EXPECT_EQ(page->get_close_button_style(), 12);
  EXPECT_FALSE(page->has_minimize_button());
  EXPECT_EQ(t->get_current_tab_index(), 1) << "a docked page becomes current";
  EXPECT_TRUE(page->is_visible());
  EXPECT_EQ(icon_of(*t, 1), 100);
  EXPECT_EQ(ui().get_top_container(), t);
}

// Page 1 is made current first, so the test can see that closing page 0's window makes page 0
// current again and hides page 1. The close button style stays at 13 on this route, whereas
// docking by the icon sets 12.
TEST_F(tab_widget_docking, closing_a_detached_page_docks_it) {
  tab_widget* t = make_tabs(2);
  t->set_tab_bar_mode(1);
  ASSERT_TRUE(t->detach_tab(0));
  container* page = t->get_tab(0);
  t->set_current_tab(1);
  EXPECT_TRUE(page->is_visible()) << "a detached page stays open while another is current";

  // What the page's close button does.
  page->hide();
  page->post_simple_event(event_type::close);
  // The close event is only queued by the post; the page is docked once events are delivered.
  ui().deliver_events();

  EXPECT_EQ(page->get_parent(), t);
  EXPECT_FALSE(registered(page));
  EXPECT_EQ(page->get_close_button_style(), 13);
  EXPECT_EQ(t->get_current_tab_index(), 0);
  EXPECT_TRUE(page->is_visible());
  EXPECT_FALSE(t->get_tab(1)->is_visible());
}

TEST_F(tab_widget_docking, a_close_that_names_no_detached_page_changes_nothing) {
  tab_widget* t = make_tabs(2);
  ASSERT_TRUE(t->detach_tab(1));
  container* page = t->get_tab(1);
  // The texts cover an empty one, one without a number, a number with trailing characters, indices
  // above and below the range, and page 0, which exists but is docked. "1x" must not be read as 1,
  // since page 1 is the detached one and would be docked.
  for (const char* text : {"", "x", "1x", "5", "-1", "0"}) {
    event e(type_widget, page->get_id());
    e.event_type = event_type::close;
    e.string_id = text;
    t->on_page_event(e);
    EXPECT_EQ(page->get_parent(), nullptr) << text;
    EXPECT_EQ(t->get_tab(0)->get_parent(), t) << text;
  }
  EXPECT_FALSE(t->detach_tab(1)) << "detached already";
  EXPECT_FALSE(t->dock_tab(0, 12)) << "docked already";
}

// A detached page is no longer a child, so deleting the children alone would miss it. The count of
// 3 is two docked pages and one detached, and the window list must also lose its entry.
TEST_F(tab_widget_docking, removing_all_tabs_deletes_docked_and_detached_pages) {
  int destroyed = 0;
  tab_widget* t = make_tabs(0);
  for (int i = 0; i < 3; ++i) t->add_tab(counted_page("p" + std::to_string(i), &destroyed));
  container* detached = t->get_tab(2);
  ASSERT_TRUE(t->detach_tab(2));
  ASSERT_TRUE(registered(detached));

  t->remove_all_tabs();
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(t->get_tab_count(), 0);
  EXPECT_EQ(t->get_current_tab(), nullptr);
  EXPECT_EQ(t->get_current_tab_index(), -1);
  EXPECT_EQ(ui().get_top_containers().size(), 1u) << "only the tab widget stays registered";
  EXPECT_TRUE(t->get_tab_list()->get_list_items().empty());

  // The tab widget stays usable after it was emptied. delete_all_items deletes the new page, for a
  // total of 4, but spares the tab bar although that is a child as well.
  t->add_tab(counted_page("again", &destroyed));
  t->delete_all_items(true);
  EXPECT_EQ(destroyed, 4);
  EXPECT_NE(t->get_tab_bar(), nullptr) << "the tab bar is no page";
}

TEST_F(tab_widget_docking, deleting_the_tab_widget_deletes_its_detached_pages) {
  int destroyed = 0;
  tab_widget* t = make_tabs(0);
  t->add_tab(counted_page("docked", &destroyed));
  t->add_tab(counted_page("detached", &destroyed));
  ASSERT_TRUE(t->detach_tab(1));
  ui().remove_container(t, true);
  EXPECT_EQ(destroyed, 2);
  EXPECT_TRUE(ui().get_top_containers().empty())
      << "no window is left whose close would call into the deleted tab widget";
}

TEST_F(tab_widget_docking, pages_that_follow_their_tabs_sit_under_their_tab_and_fold) {
  tab_widget* t = make_tabs(3);
  t->set_pages_follow_tabs(true);
  t->set_size(1000, 400);
  const int row = t->get_tab_list()->get_items_size().x();
  t->set_current_tab(2);
  container* page = t->get_tab(2);
  // The page is centred under the third tab, whose middle is 2.5 rows from the left. With rows 100
  // wide and a page 60 wide, x is 250 - 30 = 220.
  EXPECT_EQ(page->get_position().x(), static_cast<int>(2.5 * row - page->get_width() / 2.0));
  const int bottom = page->get_position().y() + page->get_height();
  EXPECT_EQ(t->get_height(), bottom);

  t->set_current_tab(2);
  EXPECT_FALSE(page->is_visible()) << "the current tab again folds its page";
  EXPECT_LT(t->get_height(), bottom);
  t->set_current_tab(2);
  EXPECT_TRUE(page->is_visible());
  EXPECT_EQ(t->get_height(), bottom);
}

}  // namespace
}  // namespace oxel::oglui

namespace oxel::oglui {
namespace {

using tab_rows = test::tab_widget_fixture;

TEST_F(tab_rows, the_tab_row_of_a_page_index_or_none) {
  tab_widget* t = make_tabs(3);
  // The layout is brought up to date before the rows are read.
  t->update_layout();
  ASSERT_NE(t->get_tab_list(), nullptr);
  for (int page = 0; page < 3; ++page) {
    ASSERT_NE(t->get_tab_row(page), nullptr) << page;
    EXPECT_EQ(t->get_tab_row(page)->get_custom_id(), page);
  }
  for (const int none : {-1, 3, 100}) EXPECT_EQ(t->get_tab_row(none), nullptr) << none;
}

}  // namespace
}  // namespace oxel::oglui
