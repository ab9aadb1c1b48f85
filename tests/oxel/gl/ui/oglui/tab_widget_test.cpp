/*
 * Exercises the everyday life of a tab widget: adding, selecting, renaming, laying out and
 * scrolling pages. The page index ties the parts together, since tab rows and drop-down entries
 * carry it and the reported events name it. Input from a row, the drop-down or the action button
 * reaches the tab widget as an event, and the tab widget then posts one of its own with id 40.
 * Selecting in code takes the same effect without posting, and apply_event replays a reported
 * event.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/widget_gl.h"
#include "tab_widget_test_support.h"

namespace oxel::oglui {
namespace {

using test::combo_pages;
using test::page_height;
using test::page_width;
using test::row_event;
using test::row_pages;
using test::shown_pages;
using test::ui;

using tab_widget_pages = test::tab_widget_fixture;

TEST_F(tab_widget_pages, the_first_page_added_is_current_and_later_pages_keep_it) {
  tab_widget* t = make_tabs(1);
  EXPECT_EQ(t->get_current_tab_index(), 0);
  EXPECT_EQ(t->get_current_tab(), t->get_tab(0));
  t->add_new_tab("Page 1");
  t->add_new_tab("Page 2");

  EXPECT_EQ(t->get_current_tab_index(), 0);
  // shown_pages gives a 1 for each visible page and a 0 for each hidden one, so exactly one page
  // shows, the first.
  EXPECT_EQ(shown_pages(*t), (std::vector<int>{1, 0, 0}));
  for (const container* page : t->get_tabs()) {
    EXPECT_EQ(page->get_parent(), t) << "a docked page is a child";
    EXPECT_FALSE(page->has_title_bar());
    EXPECT_TRUE(page->is_fixed());
  }
  EXPECT_EQ(row_pages(*t), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(combo_pages(*t), (std::vector<int>{0, 1, 2}));
  // An index just outside the range gives null, below as well as above.
  EXPECT_EQ(t->get_tab(-1), nullptr);
  EXPECT_EQ(t->get_tab(3), nullptr);
}

TEST_F(tab_widget_pages, selecting_shows_one_page_and_marks_its_row_and_entry) {
  tab_widget* t = make_tabs(3);
  t->set_current_tab(2);
  EXPECT_EQ(t->get_current_tab_index(), 2);
  EXPECT_EQ(t->get_current_tab(), t->get_tab(2));
  EXPECT_EQ(shown_pages(*t), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(t->get_tab(2)->get_fade_alpha(), 1.0f);
  ASSERT_NE(t->get_tab_list()->get_selected_list_item(), nullptr);
  EXPECT_EQ(t->get_tab_list()->get_selected_list_item()->get_custom_id(), 2);
  EXPECT_EQ(t->get_tab_combo()->get_selected_id(), 2);

  // A wrong index leaves the selection as it is; it is neither clamped to the last page nor taken
  // as "no page".
  for (const int wrong : {-1, 3, 99}) {
    t->set_current_tab(wrong);
    EXPECT_EQ(t->get_current_tab_index(), 2) << wrong;
    EXPECT_EQ(shown_pages(*t), (std::vector<int>{0, 0, 1})) << wrong;
  }
  EXPECT_TRUE(take_events().empty()) << "selecting in code posts nothing";
}

TEST_F(tab_widget_pages, only_widgets_become_pages) {
  tab_widget* t = make_tabs(1);
  // Both objects live on the stack. A tab widget deletes its pages, so accepting one of them would
  // end in the deletion of a stack object. The view is refused although it is built with the same
  // arguments as a real page.
  button stray("stray", 5);
  widget_gl view("view", 6, true, true, false);
  t->add_item(&stray);
  t->add_item(&view);
  t->add_item(nullptr);
  auto* page = new widget("Extra", 7, true, true, false);
  // Null and unsuitable entries are skipped one by one, so the page behind them in the list is
  // still added.
  t->add_items({&stray, nullptr, page});

  EXPECT_EQ(t->get_tab_count(), 2);
  EXPECT_EQ(t->get_tab(1), page);
  EXPECT_EQ(stray.get_parent(), nullptr);
  EXPECT_EQ(view.get_parent(), nullptr);
  EXPECT_FALSE(page->has_title_bar()) << "a page loses its title bar";
  EXPECT_EQ(t->get_current_tab_index(), 0);
}

TEST_F(tab_widget_pages, a_disabled_page_has_no_row_nor_entry_but_keeps_its_index) {
  tab_widget* t = make_tabs(3);
  t->get_tab(1)->set_enabled(false);
  // The flag was changed on the page itself, so the layout is updated before the rows and entries
  // are read.
  t->update_layout();
  EXPECT_EQ(row_pages(*t), (std::vector<int>{0, 2}));
  EXPECT_EQ(combo_pages(*t), (std::vector<int>{0, 2}));

  // The second row names page 2; the tab widget reports the page, not the row.
  event click = row_event(event_type::selection_changed, 2);
  // With page 1 disabled the rows are page 0 and page 2, so page 2 sits in row 1. The event
  // carries both numbers: 2 as the row's custom id and 1 as its place. Going by the place would
  // select the disabled page.
  click.i_value = 1;
  t->on_list_event(click);
  EXPECT_EQ(t->get_current_tab_index(), 2);
  const std::vector<event> seen = take_events();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].type, type_tab_widget);
  EXPECT_EQ(seen[0].event_type, event_type::selection_changed);
  EXPECT_EQ(seen[0].id, 40);
  EXPECT_EQ(seen[0].string_id, "settings");
  EXPECT_EQ(seen[0].i_value, 2);

  // Replaying what was reported selects the same page.
  t->set_current_tab(0);
  // The reported i_value is the page index, 2, so a replay does not depend on which rows are
  // present.
  t->apply_event(seen[0]);
  EXPECT_EQ(t->get_current_tab_index(), 2);
}

TEST_F(tab_widget_pages, row_events_that_name_no_page_are_ignored) {
  tab_widget* t = make_tabs(2);
  // 2 is the first index past the end of two pages. Selecting, renaming and pressing the dock icon
  // each have to check the index on their own.
  for (const int page : {-1, 2, 50}) {
    t->on_list_event(row_event(event_type::selection_changed, page));
    t->on_list_event(row_event(event_type::rename, page, "X"));
    t->on_list_event(row_event(event_type::button_pressed, page));
  }
  EXPECT_EQ(t->get_current_tab_index(), 0);
  EXPECT_EQ(t->get_tab(0)->get_label(), "Page 0");
  EXPECT_EQ(t->get_tab(1)->get_parent(), t);
  EXPECT_TRUE(take_events().empty());
}

// One rename has to reach three places, the page, its row and its drop-down entry, and is then
// reported once with the page index and the new name.
TEST_F(tab_widget_pages, renaming_a_row_renames_its_page_and_reports_it) {
  tab_widget* t = make_tabs(2);
  t->on_list_event(row_event(event_type::rename, 1, "Colours"));
  EXPECT_EQ(t->get_tab(1)->get_label(), "Colours");
  EXPECT_EQ(t->get_tab_list()->get_list_item(1)->get_label(), "Colours");
  EXPECT_EQ(t->get_tab_combo()->get_item(1)->name, "Colours");
  const std::vector<event> seen = take_events();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].type, type_tab_widget);
  EXPECT_EQ(seen[0].event_type, event_type::rename);
  EXPECT_EQ(seen[0].i_value, 1);
  EXPECT_EQ(seen[0].s_value, "Colours");
}

TEST_F(tab_widget_pages, a_drop_down_choice_selects_the_page_and_reports_it) {
  tab_widget* t = make_tabs(3);
  combo* choices = t->get_tab_combo();
  choices->set_selected_index(1);
  choices->post_selection_changed();
  // The choice travels as a posted event, so the events are taken before the current page is
  // checked.
  const std::vector<event> seen = take_events();
  EXPECT_EQ(t->get_current_tab_index(), 1);
  ASSERT_EQ(seen.size(), 1u) << "the combo's own event stays inside the tab widget";
  EXPECT_EQ(seen[0].type, type_tab_widget);
  EXPECT_EQ(seen[0].event_type, event_type::selection_changed);
  EXPECT_EQ(seen[0].i_value, 1);

  event bad;
  bad.event_type = event_type::selection_changed;
  bad.i_value = 7;
  // The handler is called directly with an index beyond the three pages, which must neither select
  // nor post anything.
  t->on_combo_event(bad);
  EXPECT_EQ(t->get_current_tab_index(), 1);
  EXPECT_TRUE(take_events().empty());
}

TEST_F(tab_widget_pages, the_action_button_reports_a_press_of_the_tab_widget) {
  tab_widget* t = make_tabs(1);
  t->set_action_button_visible(true);
  EXPECT_TRUE(t->get_action_button()->is_visible());
  // The press is reported under the tab widget's type and id, so a listener need not know the
  // button inside.
  t->get_action_button()->on_click();
  const std::vector<event> seen = take_events();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].type, type_tab_widget);
  EXPECT_EQ(seen[0].event_type, event_type::button_pressed);
  EXPECT_EQ(seen[0].id, 40);
}

TEST_F(tab_widget_pages, the_bar_sits_under_the_title_and_the_current_page_under_the_bar) {
  tab_widget* t = make_tabs(2);
  t->get_tab(1)->set_size(page_width + 100, page_height + 50);
  const int bar = t->get_bar_size().y();
  ASSERT_NE(t->get_tab_bar(), nullptr);
  EXPECT_EQ(t->get_tab_bar()->get_position(), vector2i(0, bar + 2));
  // The pages start below the title bar, a gap of 2 and the tab bar. With a title bar 20 high and
  // a tab bar 24 high, y0 is 20 + 2 + 24 = 46. Hidden pages are placed there too, so they need no
  // move when they are selected.
  const int y0 = bar + 2 + t->get_tab_bar()->get_height();
  for (const container* page : t->get_tabs()) EXPECT_EQ(page->get_position(), vector2i(0, y0));
  EXPECT_EQ(t->get_size(), vector2i(page_width, y0 + page_height)) << "an auto-sized tab widget fits its page";

  t->set_current_tab(1);
  // The second page is 100 wider and 50 higher, and the tab widget and its bar grow with it on
  // selection.
  EXPECT_EQ(t->get_size(), vector2i(page_width + 100, y0 + page_height + 50));
  EXPECT_EQ(t->get_tab_bar()->get_width(), page_width + 100);
}

TEST_F(tab_widget_pages, scrolling_keeps_the_strip_between_its_ends) {
  tab_widget* t = make_tabs(8);
  // Fitting would widen the tab widget until all tabs show, and the drop-down would take room from
  // the strip, so both are turned off to get a known clip width.
  t->set_fit_width_to_tabs(false);
  t->set_combo_visible(false);
  // Arrows of a skin's size; without a skin they would be as wide as any item.
  t->get_scroll_left_button()->set_size(20, 16);
  t->get_scroll_right_button()->set_size(20, 16);
  t->set_size(200, 300);
  const list* strip = t->get_tab_list();
  ASSERT_GT(strip->get_width(), 200) << "eight tabs do not fit";
  EXPECT_TRUE(t->get_scroll_left_button()->is_visible());
  EXPECT_TRUE(t->get_scroll_right_button()->is_visible());
  const int clip = t->get_tab_clip()->get_width();
  // The width of 200 less two arrows of 20 leaves 160 for the strip.
  EXPECT_EQ(clip, 160);
  const int end = strip->get_width() - clip;

  t->set_scroll_step(50);
  for (int press = 1; press <= 40; ++press) {
    t->scroll_right();
    // The offset grows by 50 per press and stops at end. With a strip 700 wide, end is 700 - 160 =
    // 540: press 10 gives 500, press 11 gives 540 instead of 550, and later presses change
    // nothing. The strip itself moves left by the same amount.
    EXPECT_EQ(t->get_scroll_offset(), std::min(50 * press, end)) << press;
    EXPECT_EQ(strip->get_position().x(), -t->get_scroll_offset());
  }
  t->scroll_left();
  // The step back starts from the clamped offset. Had the extra presses been added up, the first
  // one back would not move the strip.
  EXPECT_EQ(t->get_scroll_offset(), end - 50);
  for (int press = 0; press < 40; ++press) t->scroll_left();
  EXPECT_EQ(t->get_scroll_offset(), 0);
  EXPECT_EQ(strip->get_position().x(), 0);

  // Wide enough for every tab: no arrows and no offset.
  t->scroll_right();
  t->set_size(strip->get_width() + 10, 300);
  EXPECT_FALSE(t->get_scroll_left_button()->is_visible());
  EXPECT_FALSE(t->get_scroll_right_button()->is_visible());
  EXPECT_EQ(t->get_scroll_offset(), 0);
}

TEST_F(tab_widget_pages, with_fitting_on_the_width_follows_the_strip) {
  tab_widget* t = make_tabs(8);
  const int strip = t->get_tab_list()->get_width();
  ASSERT_GT(strip, page_width);
  // The strip is wider than the page here, so it sets the width, and the drop-down is added beside
  // it.
  EXPECT_EQ(t->get_width(), strip + t->get_tab_combo()->get_width());
  EXPECT_FALSE(t->get_scroll_left_button()->is_visible());
}

TEST_F(tab_widget_pages, the_tab_menu_goes_to_every_row) {
  tab_widget* t = make_tabs(2);
  auto menu = std::make_shared<contextual_menu>("tabs", 3);
  t->set_tab_menu(menu);
  // This page comes after the menu was set, so the menu must be remembered for new rows as well as
  // given to the existing ones.
  t->add_new_tab("Page 2");
  for (const list_item* row : t->get_tab_list()->get_list_items()) EXPECT_EQ(row->get_contextual_menu(), menu);
}

TEST_F(tab_widget_pages, tab_setters_reach_their_row_and_ignore_indices_without_one) {
  tab_widget* t = make_tabs(3);
  t->set_menu_button_enabled(false);
  EXPECT_FALSE(t->get_action_button()->is_enabled());
  t->set_menu_button_enabled(true);
  EXPECT_TRUE(t->get_action_button()->is_enabled());
  t->set_tab_style(1, 57);
  EXPECT_EQ(t->get_tab_row(1)->get_style(), 57);
  EXPECT_NE(t->get_tab_row(0)->get_style(), 57);
  t->set_tab_enabled(2, false);
  // Disabling a tab keeps its row in the list, unlike disabling the page, which removes the row at
  // the next layout.
  EXPECT_FALSE(t->get_tab_list()->get_item_at_index(2)->is_enabled());
  EXPECT_TRUE(t->get_tab_list()->get_item_at_index(1)->is_enabled());
  // Neither setter may touch a neighbouring row when the index has none; the row of page 0 is
  // checked afterwards.
  for (int index : {-1, 3}) {
    t->set_tab_style(index, 57);
    t->set_tab_enabled(index, false);
  }
  EXPECT_TRUE(t->get_tab_list()->get_item_at_index(0)->is_enabled());
  t->set_vertical_tabs(2);
  EXPECT_EQ(t->get_tab_bar_mode(), 1);
  EXPECT_FALSE(t->get_tab_combo()->is_visible()) << "the page grid has no drop-down";

  // Editing the current tab's name opens the row's editor only when the tabs are editable.
  t->set_current_tab(1);
  t->edit_current_tab_name();
  EXPECT_EQ(t->get_tab_row(1)->get_label_editor(), nullptr);
  t->set_tabs_editable(true);
  t->edit_current_tab_name();
  EXPECT_NE(t->get_tab_row(1)->get_label_editor(), nullptr);
  // Clears the popup, so the name editor is not left open when the fixture is torn down.
  ui().set_popup(nullptr);
}

TEST_F(tab_widget_pages, a_menu_button_disabled_before_the_bar_is_built_starts_disabled) {
  auto* t = new tab_widget("Early", 41, true, true, false);
  // The setting comes before the tab widget is added and has a page. It must be kept until the
  // action button exists, as passing it straight to the button would lose it.
  t->set_menu_button_enabled(false);
  ui().add_container(t);
  t->add_new_tab("Page 0");
  ASSERT_NE(t->get_action_button(), nullptr);
  EXPECT_FALSE(t->get_action_button()->is_enabled());
}

TEST_F(tab_widget_pages, replayed_events_select_and_rename_pages_of_this_tab_widget_only) {
  tab_widget* t = make_tabs(3);
  event select(type_tab_widget, 40, 2);
  select.event_type = event_type::selection_changed;
  event other = select;
  // The copy differs in its id alone, which shows that the id decides whether a replayed event
  // applies.
  other.id = 41;
  t->apply_event(other);
  EXPECT_EQ(t->get_current_tab_index(), 0);
  t->apply_event(select);
  EXPECT_EQ(t->get_current_tab_index(), 2);

  event rename(type_tab_widget, 40, 1);
  rename.event_type = event_type::rename;
  rename.s_value = "Output";
  t->apply_event(rename);
  EXPECT_EQ(t->get_tab(1)->get_label(), "Output");

  // Replaying a close hides the tab widget but does not delete it, so t can still be asked
  // afterwards.
  event hide(type_tab_widget, 40);
  hide.event_type = event_type::close;
  t->apply_event(hide);
  EXPECT_FALSE(t->is_visible());
}

}  // namespace
}  // namespace oxel::oglui
