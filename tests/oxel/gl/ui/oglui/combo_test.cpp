/*
 * Drives a combo through the ui's own input calls and checks the chosen index, the state of the
 * drop-down and the change events that come out. make_combo builds the window and the combo,
 * button sends pointer messages at points worked out from the widgets' current positions, and
 * take_changes delivers what was posted and empties the record, so successive calls see separate
 * stretches of a test. The drop-down exists only while it is open, so points on its rows can be
 * asked for only between the opening press and the close.
 */
#include <gtest/gtest.h>

#include "input_test_support.h"
#include "pointer_test_support.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/combo_list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "platform/window/virtual_keys.h"

namespace oxel::oglui {
namespace {

namespace vk = platform::window::vk;
using test::drag;
using test::event_recording_fixture;
using test::fake_input;
using test::oglui_fixture;
using test::press;
using test::release;
using test::ui;
using test::wheel_away;
using test::wheel_towards;

// A combo of 120 x 20 with three entries inside a window at (x, y) of an 800 x 600 surface.
class combo_fixture : public event_recording_fixture {
 protected:
  // Entry i is named "e" plus i and has the id 10 * (i + 1), so entry 2 is "e2" with id 30. Index,
  // id and name therefore never coincide, and an expectation that mixes them up fails.
  combo* make_combo(int x, int y, int entries = 3) {
    window = new widget("w", 1, true, false, false);
    ui().add_container(window);
    window->set_position(x, y);
    c = new combo("Mode", 5);
    c->set_size(120, 20);
    for (int i = 0; i < entries; ++i) c->add_item(combo_item("e" + std::to_string(i), 10 * (i + 1)));
    // Adding the first entry already selects index 0 but leaves the label empty; this call fills
    // the label.
    c->set_selected_index(0);
    window->add_item(c);
    c->set_position(0, 0);
    window->update_layout();
    return c;
  }
  // Half of the 120 x 20 set in make_combo; the two must change together.
  vector2i centre() const { return c->get_absolute_position() + vector2i(60, 10); }
  // Presses, releases, drags, double clicks and wheel turns all go through this one call and
  // differ in the action alone.
  void button(const vector2i& p, int action, int b = 0) { ui().on_mouse_button(p.x(), p.y(), b, action); }
  // The changes delivered since the last call: the chosen indices.
  std::vector<int> take_changes() {
    // Posted events wait in the ui until they are delivered, so this has to come before the record
    // is read.
    ui().deliver_events();
    std::vector<int> indices;
    // Id 5 is the combo of make_combo. Changes of a second combo in the same window, such as one
    // with id 6, are dropped here and do not count.
    for (const event& e : events)
      if (e.event_type == event_type::selection_changed && e.id == 5) indices.push_back(static_cast<int>(e.a_data));
    events.clear();
    return indices;
  }
  // Needs an open drop-down: get_dropdown() gives null while closed and is used here without a
  // check. The position is read afresh at each call, so it follows wherever the list was opened.
  vector2i row_point(int row) {
    const list_item* it = c->get_dropdown()->get_list_item(row);
    return it->get_absolute_position() + vector2i(10, it->get_height() / 2);
  }

  fake_input keyboard;
  widget* window = nullptr;
  // Null until make_combo runs, which is why each test calls that first.
  combo* c = nullptr;
};

TEST_F(combo_fixture, choosing_by_id_and_name_and_reading_the_choice_back) {
  make_combo(0, 0);
  // Id 30 is 10 * (2 + 1), hence index 2.
  EXPECT_TRUE(c->set_selected_by_id(30));
  EXPECT_EQ(c->get_selected_index(), 2);
  EXPECT_EQ(c->get_label(), "e2");
  EXPECT_EQ(c->get_selected_name(), "e2");
  // A name that is not found clears the choice instead of keeping the old one: index and id become
  // -1, name and label empty.
  EXPECT_FALSE(c->select_by_name("nothing"));
  EXPECT_EQ(c->get_selected_index(), -1);
  EXPECT_EQ(c->get_selected_id(), -1);
  EXPECT_EQ(c->get_selected_name(), "");
  EXPECT_EQ(c->get_label(), "");
  EXPECT_TRUE(c->select_by_name("e1"));
  EXPECT_EQ(c->get_selected_id(), 20);

  // This combo belongs to no window, so what follows comes from its entry list alone: the first
  // entry added is selected without being asked for, and clear() takes the index back to -1.
  combo empty("Empty", 6);
  empty.add_item(combo_item("only", 1));
  EXPECT_EQ(empty.get_selected_index(), 0);
  EXPECT_EQ(empty.get_label(), "") << "the label waits for set_selected_index";
  empty.clear();
  EXPECT_EQ(empty.get_selected_index(), -1);
}

TEST_F(combo_fixture, the_wheel_steps_within_the_entries_and_posts_each_time) {
  make_combo(0, 0);
  // The index would stay 0 even with the wheel on, since this turn goes towards the first entry.
  // The empty event list is what shows that the wheel is off, because an enabled wheel posts at
  // the ends too.
  button(centre(), wheel_away);
  EXPECT_EQ(c->get_selected_index(), 0) << "already the first entry";
  EXPECT_TRUE(take_changes().empty()) << "the wheel is off by default";

  c->set_wheel_enabled(true);
  button(centre(), wheel_away);
  EXPECT_EQ(c->get_selected_index(), 0);
  for (int i = 0; i < 3; ++i) button(centre(), wheel_towards);
  EXPECT_EQ(c->get_selected_index(), 2);
  // The third turn went from 2 to 2, so the previous index is 2 and not 1.
  EXPECT_EQ(c->get_previous_index(), 2);
  EXPECT_EQ(c->get_highlighted_index(), 2);
  // One turn away held at 0, then three turns towards giving 1, 2 and 2: a turn at either end
  // moves nothing but still posts.
  EXPECT_EQ(take_changes(), (std::vector<int>{0, 1, 2, 2}));
}

TEST_F(combo_fixture, up_and_down_change_the_entry_only_in_the_combo_look) {
  make_combo(0, 0);
  ui().set_focus_item(c);
  // Two messages of phase 1 in a row move the choice once, from 0 to 1, and the one of phase 3
  // moves nothing.
  ui().on_key(vk::down, 1);
  ui().on_key(vk::down, 1);
  ui().on_key(vk::down, 3);
  EXPECT_EQ(c->get_selected_index(), 1) << "only the first press steps";
  ui().on_key(vk::up, 1);
  ui().on_key(vk::up, 3);
  EXPECT_EQ(c->get_selected_index(), 0);
  EXPECT_EQ(take_changes(), (std::vector<int>{1, 0}));

  // In style 1 the same key on the same focused item neither moves the choice nor posts.
  c->set_style(1);
  ui().on_key(vk::down, 1);
  EXPECT_EQ(c->get_selected_index(), 0);
  EXPECT_TRUE(take_changes().empty());
}

TEST_F(combo_fixture, the_change_event_carries_the_entry_and_the_way_back) {
  make_combo(0, 0);
  c->set_undo_enabled(true);
  // Moving the choice and reporting it are separate calls. The step goes from index 0 to 1, and
  // the single event below comes from the one post.
  c->step_selection(true);
  c->post_selection_changed();
  ui().deliver_events();
  ASSERT_EQ(events.size(), 1u);
  const event& e = events[0];
  EXPECT_EQ(e.type, type_combo);
  // The event holds the id in i_value, the name in s_value and the index in a_data. The undo event
  // holds the same for the entry before (id 10, index 0), the redo event repeats the new one.
  EXPECT_EQ(e.i_value, 20);
  EXPECT_EQ(e.s_value, "e1");
  EXPECT_EQ(e.a_data, 1);
  ASSERT_TRUE(e.undo_event && e.redo_event);
  EXPECT_EQ(e.undo_event->i_value, 10);
  EXPECT_EQ(e.undo_event->a_data, 0);
  EXPECT_EQ(e.redo_event->s_value, "e1");
}

// "OK" (Enter) reports the chosen entry, "Cancel" (Escape) the entry before.
struct confirmation_answer {
  int key;
  // The index carried by the one change event that follows the answer.
  int reported_index;
};

class combo_confirmation : public combo_fixture, public ::testing::WithParamInterface<confirmation_answer> {};

TEST_P(combo_confirmation, a_guarded_combo_reports_the_choice_only_from_the_confirmation_box) {
  make_combo(0, 0);
  c->set_action_confirmation(true);
  c->set_wheel_enabled(true);
  // The step itself takes effect at once, so the combo already shows index 1 while the box is
  // open; what waits for the answer is the report.
  button(centre(), wheel_towards);
  EXPECT_EQ(c->get_selected_index(), 1);
  EXPECT_TRUE(take_changes().empty()) << "nothing is reported before the answer";
  ASSERT_EQ(ui().get_modal_containers().size(), 1u);
  container* box = ui().get_modal_containers().back();
  EXPECT_EQ(box->get_label(), "Confirmation Box");
  ui().on_key(GetParam().key, 1);
  EXPECT_FALSE(box->is_visible());
  // Escape is reported as well, with the old index 0, so a listener hears exactly one change
  // whichever way the box is answered.
  EXPECT_EQ(take_changes(), std::vector<int>{GetParam().reported_index});
}

INSTANTIATE_TEST_SUITE_P(combo, combo_confirmation,
                         ::testing::Values(confirmation_answer{vk::enter, 1}, confirmation_answer{vk::escape, 0}));

TEST_F(combo_fixture, a_press_opens_the_drop_down_below_with_the_choice_selected) {
  make_combo(100, 100);
  // Selecting from code posts nothing: the last line of this test still finds no change.
  c->set_selected_index(2);
  button(centre(), press);
  ASSERT_NE(c->get_dropdown(), nullptr);
  combo_list* d = c->get_dropdown();
  EXPECT_EQ(d->get_row_count(), 3);
  EXPECT_EQ(d->get_selection(), (std::vector<int>{2}));
  // The list takes the focus as it opens, so keys pressed from then on go to it and not to the
  // combo.
  EXPECT_EQ(ui().get_focus_item(), d);
  EXPECT_EQ(d->get_absolute_position().y(), c->get_absolute_position().y() + 20);
  EXPECT_EQ(d->get_absolute_position().x(), c->get_absolute_position().x());
  EXPECT_GE(d->get_list_item(0)->get_width(), 120);
  button(centre(), release);
  EXPECT_NE(c->get_dropdown(), nullptr) << "a release on the box keeps it open";

  button(centre(), press);
  EXPECT_EQ(c->get_dropdown(), nullptr) << "a second press closes it";
  EXPECT_EQ(ui().get_popup(), nullptr);
  button(centre(), release);
  EXPECT_EQ(c->get_selected_index(), 2);
  EXPECT_TRUE(take_changes().empty());
}

// The second click of a quick pair comes as a double click: on the open
// combo it closes the drop-down, as a slower click does, whether it lands on
// the combo itself or on another combo whose box the drop-down does not
// cover (that one opens instead); a quick pair on a row of the drop-down
// still chooses the row.
TEST_F(combo_fixture, a_quick_second_click_closes_the_drop_down_it_opened) {
  make_combo(100, 100);
  auto* other = new combo("Other", 6);
  other->set_size(120, 20);
  other->add_item(combo_item("o0", 1));
  window->add_item(other);
  // The first box ends at 120 within the window and this one starts at 200, which keeps it clear
  // of the drop-down.
  other->set_position(200, 0);
  window->update_layout();
  const vector2i other_centre = other->get_absolute_position() + vector2i(60, 10);

  button(centre(), press);
  button(centre(), release);
  ASSERT_NE(c->get_dropdown(), nullptr);
  // The double click stands in place of the second press; no plain press comes before it.
  button(centre(), test::double_click);
  EXPECT_EQ(c->get_dropdown(), nullptr) << "the quick second click closes it";
  EXPECT_EQ(ui().get_popup(), nullptr);
  button(centre(), release);
  // Delivered before the check, so that a reopening that waited in the queue would show up as
  // well.
  ui().deliver_events();
  EXPECT_EQ(c->get_dropdown(), nullptr) << "and its release does not open it again";
  EXPECT_TRUE(take_changes().empty());

  button(centre(), press);
  button(centre(), release);
  button(other_centre, test::double_click);
  button(other_centre, release);
  ui().deliver_events();
  EXPECT_EQ(c->get_dropdown(), nullptr) << "a quick click on another combo closes the first";
  EXPECT_NE(other->get_dropdown(), nullptr) << "and opens that one";
  button(other_centre, press);
  EXPECT_EQ(other->get_dropdown(), nullptr);

  button(centre(), press);
  button(centre(), release);
  // The list has to survive the double click, since the next line asks for the row's place again.
  // The choice and the close are there once the release has been handled.
  button(row_point(2), test::double_click);
  button(row_point(2), release);
  EXPECT_EQ(c->get_selected_index(), 2) << "a quick click on a row chooses it";
  EXPECT_EQ(c->get_dropdown(), nullptr);
  EXPECT_EQ(take_changes(), (std::vector<int>{2}));
}

TEST_F(combo_fixture, near_the_bottom_the_drop_down_opens_above_the_box) {
  // With the window at 570, a box 20 high leaves at most 10 of the 600 below it, too little for
  // three rows.
  make_combo(100, 570);
  button(centre(), press);
  ASSERT_NE(c->get_dropdown(), nullptr);
  const combo_list* d = c->get_dropdown();
  EXPECT_EQ(d->get_absolute_position().y() + d->get_height(), c->get_absolute_position().y());
}

// A drop-down too long for the room below and above the box (its cap above
// both) takes the larger side, held to the screen, and scrolls there.
TEST_F(combo_fixture, a_drop_down_with_room_on_neither_side_takes_the_larger_and_scrolls) {
  make_combo(100, 250, 60);
  // The cap has to exceed the room on both sides. At the default of 320 the list could fit below
  // the box, where about 330 is left, and nothing would need to be cut.
  c->set_dropdown_max_height(2000);
  button(centre(), press);
  ASSERT_NE(c->get_dropdown(), nullptr);
  const combo_list* d = c->get_dropdown();
  const int box_bottom = c->get_absolute_position().y() + c->get_height();
  EXPECT_EQ(d->get_absolute_position().y(), box_bottom) << "below, where the room is larger";
  EXPECT_EQ(d->get_absolute_position().y() + d->get_height(), 600) << "held to the screen";
  EXPECT_TRUE(d->is_vertical_scroll_active());
}

TEST_F(combo_fixture, a_long_drop_down_is_capped_and_scrolls) {
  // Forty entries are taller than the default cap of 320, so the list stops there and scrolls.
  make_combo(0, 0, 40);
  button(centre(), press);
  ASSERT_NE(c->get_dropdown(), nullptr);
  EXPECT_EQ(c->get_dropdown()->get_height(), 320);
  EXPECT_TRUE(c->get_dropdown()->is_vertical_scroll_active());
  button(centre(), press);
  // The panels that ask for another cap get it the next time it opens.
  for (const int cap : {240, 300}) {
    // Set while closed. The lower cap comes first and the higher second, so the height is seen
    // both to shrink and to grow again.
    c->set_dropdown_max_height(cap);
    button(centre(), press);
    ASSERT_NE(c->get_dropdown(), nullptr) << cap;
    EXPECT_EQ(c->get_dropdown()->get_height(), cap);
    EXPECT_TRUE(c->get_dropdown()->is_vertical_scroll_active()) << cap;
    button(centre(), press);
    EXPECT_EQ(c->get_dropdown(), nullptr) << cap;
  }
}

TEST_F(combo_fixture, dragging_over_the_rows_moves_the_highlight_and_the_release_chooses) {
  make_combo(100, 100);
  button(centre(), press);
  // The opening press is still held here, so opening, moving and choosing are one gesture. The
  // index of the list is its highlight and follows the pointer.
  button(row_point(1), drag);
  EXPECT_EQ(c->get_dropdown()->get_selected_index(), 1);
  button(row_point(2), drag);
  EXPECT_EQ(c->get_dropdown()->get_selected_index(), 2);
  button(row_point(2), release);
  // Two rows were touched, but the release reports a single change.
  EXPECT_EQ(take_changes(), (std::vector<int>{2}));
  EXPECT_EQ(c->get_selected_index(), 2);
  EXPECT_EQ(c->get_label(), "e2");
  EXPECT_EQ(c->get_dropdown(), nullptr);
  EXPECT_EQ(ui().get_popup(), nullptr);
}

TEST_F(combo_fixture, a_click_on_a_row_of_the_open_drop_down_chooses_it) {
  make_combo(100, 100);
  button(centre(), press);
  // The release on the box leaves the list open, and a second, separate click then makes the
  // choice.
  button(centre(), release);
  button(row_point(1), press);
  button(row_point(1), release);
  EXPECT_EQ(c->get_selected_index(), 1);
  EXPECT_EQ(take_changes(), (std::vector<int>{1}));
}

TEST_F(combo_fixture, a_press_outside_or_escape_closes_without_a_change) {
  make_combo(100, 100);
  // A second top-level window, so that there is something other than the combo to take the focus
  // and the press at (420, 420).
  auto* other = new widget("other", 2, true, false, false);
  ui().add_container(other);
  other->set_position(400, 400);
  other->set_size(50, 50);

  button(centre(), press);
  button(centre(), release);
  ui().set_focus_item(other);
  // Delivered first, so that a close caused by the focus change would have happened by the check.
  ui().deliver_events();
  EXPECT_NE(c->get_dropdown(), nullptr) << "the focus moving without a press keeps it open";

  button(vector2i(420, 420), press);
  button(vector2i(420, 420), release);
  EXPECT_EQ(c->get_dropdown(), nullptr);
  EXPECT_TRUE(take_changes().empty());

  button(centre(), press);
  button(centre(), release);
  ASSERT_NE(c->get_dropdown(), nullptr);
  ui().on_key(vk::escape, 1);
  EXPECT_EQ(c->get_dropdown(), nullptr);
  EXPECT_TRUE(take_changes().empty());
  EXPECT_EQ(c->get_selected_index(), 0);
}

TEST_F(combo_fixture, keys_in_the_drop_down_choose_and_close) {
  make_combo(100, 100);
  button(centre(), press);
  button(centre(), release);
  // One key moves the choice from 0 to 1 and closes the list at once; it does not merely move a
  // highlight.
  ui().on_key(vk::down, 1);
  EXPECT_EQ(c->get_selected_index(), 1);
  EXPECT_EQ(c->get_dropdown(), nullptr);
  EXPECT_EQ(take_changes(), (std::vector<int>{1}));
}

TEST_F(combo_fixture, an_empty_combo_opens_and_closes_without_a_change) {
  // make_combo still asks for index 0 here, with no entry to hold it, so set_selected_index has to
  // accept that on an empty combo.
  make_combo(100, 100, 0);
  button(centre(), press);
  ASSERT_NE(c->get_dropdown(), nullptr);
  EXPECT_EQ(c->get_dropdown()->get_row_count(), 0);
  // Just under the box, where the first row would be. With no row touched, the release leaves the
  // list open, and it takes another press on the box to close it.
  button(vector2i(110, 125), drag);
  button(vector2i(110, 125), release);
  EXPECT_NE(c->get_dropdown(), nullptr);
  button(centre(), press);
  EXPECT_EQ(c->get_dropdown(), nullptr);
  EXPECT_TRUE(take_changes().empty());
}

TEST_F(combo_fixture, releasing_the_opening_press_off_the_rows_after_touching_them_chooses_nothing) {
  make_combo(100, 100);
  // Index 1 rather than the 0 from make_combo, so that the old choice reported at the end differs
  // both from the default and from the touched row 2.
  c->set_selected_index(1);
  button(centre(), press);
  button(row_point(2), drag);
  button(vector2i(500, 500), drag);
  EXPECT_EQ(c->get_dropdown()->get_selected_index(), -1) << "the highlight follows the pointer off the rows";
  button(vector2i(500, 500), release);
  EXPECT_EQ(c->get_dropdown(), nullptr);
  EXPECT_EQ(c->get_selected_index(), 1);
  // A change event may thus carry the index the combo had all along; a listener cannot take it as
  // proof that the choice moved.
  EXPECT_EQ(take_changes(), (std::vector<int>{1})) << "the change is still reported";
}

TEST_F(combo_fixture, a_copy_starts_closed_and_keeps_the_entries) {
  make_combo(100, 100);
  button(centre(), press);
  ASSERT_NE(c->get_dropdown(), nullptr);
  // Copied while the original is open. The entries and the choice come along but the drop-down
  // does not, else two combos would hold the same list.
  combo copy(*c);
  EXPECT_EQ(copy.get_dropdown(), nullptr);
  EXPECT_EQ(copy.get_item_count(), 3);
  EXPECT_EQ(copy.get_selected_index(), 0);
}

}  // namespace
}  // namespace oxel::oglui
