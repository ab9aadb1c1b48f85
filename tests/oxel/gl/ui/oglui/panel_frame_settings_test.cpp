// The frame settings the show's windows use: scroll bar size and use, the
// room kept for the bars, the toggled part of a container, the list's row
// deselection and rename start, and the tab pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "frame_test_support.h"
#include "list_test_support.h"
#include "oglui_test_support.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/gl/ui/oglui/widget.h"

namespace oxel::oglui {
namespace {

using test::oglui_fixture;
using test::probe_container;
using test::probe_item;
using test::ui;

// A 200 x 100 window, no title bar, stacked and left-aligned, margin 0,
// holding `count` items of 150 x 40.
probe_container* make_window(int count, int id = 30) {
  // The window is handed to the interface, and the tests do not delete it. Item ids start at 100
  // in every window, so the tests fetch items by index. Two rows take 80 of the 100 pixels of
  // height and a third overflows; an item leaves 50 of the 200 pixels of width free.
  auto* window = new probe_container("w", id);
  ui().add_container(window);
  window->set_margin(0);
  window->set_layout_alignment(1, 0);
  for (int i = 0; i < count; ++i) {
    auto* it = new probe_item("i" + std::to_string(i), 100 + i, type_label);
    it->set_size(150, 40);
    window->add_item(it);
  }
  window->set_size(200, 100);
  return window;
}

using panel_frame_settings = oglui_fixture;

TEST_F(panel_frame_settings, the_scroll_bar_size_is_the_thickness_of_both_bars) {
  probe_container* window = make_window(5);
  window->set_scroll_bar_size(18);
  EXPECT_EQ(window->get_scroll_bar_size(), 18);
  EXPECT_EQ(window->get_horizontal_scroll_bar().get_height(), 18);
  // A vertical bar shows its thickness as its width.
  EXPECT_EQ(window->get_vertical_scroll_bar().get_width(), 18);
  EXPECT_TRUE(window->is_vertical_scroll_active()) << "five rows of 40 do not fit in 100";
}

TEST_F(panel_frame_settings, scroll_bars_switched_off_never_show) {
  probe_container* window = make_window(5);
  ASSERT_TRUE(window->is_vertical_scroll_active());
  // The first flag is for the horizontal bar, the second for the vertical one. A bar switched off
  // reads mode 1 and stays hidden, although the five rows need 200 pixels of height.
  window->set_scroll_bars(true, false);
  EXPECT_FALSE(window->is_vertical_scroll_active());
  EXPECT_EQ(window->get_vertical_scroll_bar_mode(), 1);
  window->set_scroll_bars(false, true);
  EXPECT_TRUE(window->is_vertical_scroll_active()) << "on again: shown while the content does not fit";
  EXPECT_EQ(window->get_horizontal_scroll_bar_mode(), 1);
}

TEST_F(panel_frame_settings, kept_bar_room_moves_right_aligned_children_as_a_shown_bar_would) {
  // One row fits: no bar. Right alignment puts the child against the right edge.
  probe_container* window = make_window(1);
  window->set_layout_alignment(2, 0);
  window->set_scroll_bar_size(18);
  const int free_x = window->get_item_at_index(0)->get_position().x();
  EXPECT_EQ(free_x, 200 - 150);
  window->set_keep_scroll_bar_room(true);
  EXPECT_TRUE(window->is_keeping_scroll_bar_room());
  EXPECT_FALSE(window->is_vertical_scroll_active());
  const int kept_x = window->get_item_at_index(0)->get_position().x();
  // The child is expected at 200 - 18 - 150 = 32. The strict comparison with 50 - 17 = 33 accepts
  // 32 but nothing nearer the right edge.
  EXPECT_LT(kept_x, free_x - 17) << "the hidden bar's 18 pixels stay free";

  // With the bar shown the child stands where the kept room put it.
  probe_container* full = make_window(5, 31);
  // This window reaches the same position the other way, with a bar that is really shown. Equal
  // positions mean that children do not shift when a bar appears in a window that keeps the room.
  full->set_layout_alignment(2, 0);
  full->set_scroll_bar_size(18);
  ASSERT_TRUE(full->is_vertical_scroll_active());
  EXPECT_EQ(full->get_item_at_index(0)->get_position().x(), kept_x);
}

TEST_F(panel_frame_settings, the_forced_background_flag_is_the_record_flag) {
  probe_container* window = make_window(0);
  EXPECT_FALSE(window->is_force_draw_background());
  window->set_force_draw_background(true);
  EXPECT_TRUE(window->is_force_draw_background());
  std::ostringstream out;
  // The flag also has to reach the written record, where it stands as a 1 between the fdb tags.
  window->write(out);
  EXPECT_NE(out.str().find("<fdb> 1 </fdb>"), std::string::npos) << out.str();
}

TEST_F(panel_frame_settings, the_toggled_part_hides_and_shows_its_children_in_turn) {
  probe_container* window = make_window(3);
  item* first = window->get_item_at_index(0);
  item* third = window->get_item_at_index(2);
  // Lives on the stack and is never added to the window, so it must be dropped from the toggled
  // part, as the null pointer must.
  probe_item stranger("stranger", 9, type_label);
  window->set_toggled_items(true, {first, &stranger, third, nullptr});
  EXPECT_EQ(window->get_toggled_items(), (std::vector<item*>{first, third})) << "only children are kept";

  window->toggle_toggled_items();
  EXPECT_FALSE(first->is_visible());
  EXPECT_TRUE(window->get_item_at_index(1)->is_visible());
  EXPECT_FALSE(third->is_visible());
  // Hidden children take up no room, so the middle row moves up from 40 to 0.
  EXPECT_EQ(window->get_item_at_index(1)->get_position().y(), 0) << "the layout ran again";

  window->toggle_toggled_items();
  EXPECT_TRUE(first->is_visible());
  EXPECT_TRUE(third->is_visible());

  // A child taken out since is left alone; a false flag empties the part.
  window->remove_item(third, false);
  window->toggle_toggled_items();
  EXPECT_TRUE(third->is_visible());
  EXPECT_FALSE(first->is_visible());
  // Removing with false left the item to the caller, so the test has to delete it.
  delete third;
  window->set_toggled_items(false, {first});
  EXPECT_TRUE(window->get_toggled_items().empty());
}

class list_row_choice : public test::list_fixture {};

TEST_F(list_row_choice, deselect_row_acts_only_on_a_list_of_several_rows) {
  list* l = test::make_list({0, 0, 0});
  l->select_item(1);
  l->deselect_row(1);
  EXPECT_EQ(l->get_selection(), (std::vector<int>{1})) << "single selection mode keeps it";

  l->set_selection_mode(2);
  l->extend_selection(0);
  l->extend_selection(0);
  // The selection lists rows in the order they were chosen, which is why 1 comes before 0.
  EXPECT_EQ(l->get_selection(), (std::vector<int>{1, 0})) << "adding a selected row again changes nothing";
  l->deselect_row(1);
  EXPECT_EQ(test::rows_on(*l), (std::vector<int>{0}));
  // A list of three has no row 7; the call has to leave the selection as it is.
  l->deselect_row(7);
  EXPECT_EQ(l->get_selection(), (std::vector<int>{0}));
}

TEST_F(list_row_choice, get_selected_item_answers_the_row_and_starts_renaming_it) {
  list* l = test::make_list({0, 0, 0});
  EXPECT_EQ(l->get_selected_item(), nullptr);
  l->set_editable(true);
  l->select_item(2);
  // This getter has a side effect: on an editable list it starts editing the row it returns.
  // Calling it merely to read the selection would therefore change the list.
  list_item* row = l->get_selected_item();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->get_custom_id(), 102);
  EXPECT_TRUE(row->is_editing());
}

class tab_pictures : public test::frame_fixture {};

TEST_F(tab_pictures, a_tab_picture_stays_when_the_tab_rows_are_made_again) {
  auto* tabs = new tab_widget("Sequences", 40, true, true, false);
  ui().add_container(tabs);
  tabs->add_new_tab("One");
  tabs->add_new_tab("Two");
  tabs->update_tab_bar();
  gl::texture_rectangle picture;
  // 4 by 4 pixels of 4 bytes each. The width of 4 serves later to recognise this picture on the
  // rebuilt row.
  std::vector<std::uint8_t> bytes(4 * 4 * 4, 255);
  picture.create(4, 4, bytes.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);

  tabs->set_tab_icon(1, picture);
  // Only pages 0 and 1 exist here, so a picture for index 5 is refused rather than stored for a
  // page added later.
  tabs->set_tab_icon(5, picture);
  EXPECT_TRUE(tabs->has_tab_icon(1));
  EXPECT_FALSE(tabs->has_tab_icon(5)) << "no such page";
  ASSERT_NE(tabs->get_tab_row(1), nullptr);
  EXPECT_TRUE(tabs->get_tab_row(1)->get_icon_texture().is_valid());

  // A new page makes the rows again.
  tabs->add_new_tab("Three");
  // The rows are made anew here, so a row pointer fetched earlier must not be used afterwards;
  // each check asks get_tab_row again.
  tabs->update_tab_bar();
  ASSERT_NE(tabs->get_tab_row(1), nullptr);
  EXPECT_EQ(tabs->get_tab_row(1)->get_icon_texture().get_width(), 4);
  // The picture belongs to index 1 alone and does not spread to its neighbour when the rows are
  // rebuilt.
  EXPECT_FALSE(tabs->get_tab_row(0)->get_icon_texture().is_valid());

  tabs->clear_tab_icon(1);
  EXPECT_FALSE(tabs->has_tab_icon(1));
  EXPECT_FALSE(tabs->get_tab_row(1)->get_icon_texture().is_valid());
}

}  // namespace
}  // namespace oxel::oglui
