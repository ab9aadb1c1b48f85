// Giving up children, entries, pages, links and key bindings; the step of a
// pan-zoom slider; the confirmation box the application opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oglui_test_support.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/pan_zoom_slider.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/gl/ui/oglui/tree_graph.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "platform/window/virtual_keys.h"

namespace oxel::oglui {
namespace {

using test::event_recording_fixture;
using test::probe_container;
using test::probe_item;
using test::ui;

using removal = event_recording_fixture;

// The flag decides who owns the child afterwards: with false it is handed back to the caller, with
// true the container deletes it. The counter, raised by the probes' destructors, tells the two
// apart.
TEST_F(removal, a_child_removed_by_id_is_deleted_or_lives_on_without_parent) {
  probe_container holder("holder", 1);
  int destroyed = 0;
  auto* kept = new probe_item("kept", 5, type_label, &destroyed);
  auto* gone = new probe_item("gone", 6, type_label, &destroyed);
  holder.add_item(kept);
  holder.add_item(gone);
  EXPECT_TRUE(holder.remove_item_by_id(5, false));
  EXPECT_EQ(kept->get_parent(), nullptr);
  EXPECT_EQ(destroyed, 0);
  EXPECT_TRUE(holder.remove_item_by_id(6, true));
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(holder.remove_item_by_id(6, true)) << "no child of that id any more";
  EXPECT_TRUE(holder.get_items().empty());
  // Removed without deletion, so the holder no longer frees it and the test has to.
  delete kept;
}

// The choice follows the entry, not the index. With "c" chosen at 2, removing "a" at 0 leaves b,
// c, so the choice becomes 1 and the label stays "c".
TEST_F(removal, removing_combo_entries_keeps_the_choice_on_its_entry) {
  struct combo_case {
    int selected, removed;
    int selected_after;
    const char* label_after;
  };
  const combo_case cases[] = {
      {2, 2, -1, ""},   // the chosen entry: no choice, empty label
      {2, 0, 1, "c"},   // an earlier one: the choice moves back
      {0, 2, 0, "a"},   // a later one: unchanged
      {1, 7, 1, "b"},   // out of range: nothing
      {1, -1, 1, "b"},
  };
  for (const combo_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "selected " << c.selected << " removed " << c.removed);
    combo box("box", 3);
    for (const char* name : {"a", "b", "c"}) box.add_item(combo_item(name, name[0]));
    box.set_selected_index(c.selected);
    box.remove_item_at(c.removed);
    EXPECT_EQ(box.get_selected_index(), c.selected_after);
    EXPECT_EQ(box.get_label(), c.label_after);
    // Only indices 0 to 2 exist; 7 and -1 must leave all three entries in place.
    EXPECT_EQ(box.get_item_count(), c.removed >= 0 && c.removed < 3 ? 2 : 3);
  }
}

TEST_F(removal, removing_a_tab_clears_the_current_index_only_for_the_current_page) {
  struct tab_case {
    int current, removed, current_after, pages_after;
  };
  for (const tab_case c : {tab_case{1, 1, -1, 2}, tab_case{2, 0, 2, 2}, tab_case{0, 2, 0, 2},
                           tab_case{1, 5, 1, 3}}) {
    SCOPED_TRACE(testing::Message() << "current " << c.current << " removed " << c.removed);
    auto* tabs = new tab_widget("tabs", 40, true, true, false);
    ui().add_container(tabs);
    for (int i = 0; i < 3; ++i) tabs->add_new_tab("Page " + std::to_string(i));
    tabs->set_current_tab(c.current);
    // Fetched before the removal, since afterwards the same index may name another page: once page
    // 0 is gone, index 0 is "Page 1". For index 5 there is no page, and the check on it below is
    // skipped.
    container* removed_page = tabs->get_tab(c.removed);
    tabs->remove_tab(c.removed);
    EXPECT_EQ(tabs->get_current_tab_index(), c.current_after);
    EXPECT_EQ(tabs->get_tab_count(), c.pages_after);
    if (removed_page) {
      EXPECT_FALSE(tabs->contains(removed_page));
    }
    // Index -1 means no current page, and then asking for the page gives null, not some neighbour.
    if (c.current_after == -1) {
      EXPECT_EQ(tabs->get_current_tab(), nullptr);
    }
    ui().remove_container(tabs, true);
  }
}

// A binding is found by its key, its modifiers and at least one phase in common. Texts and item
// number don't count: the call that succeeds passes empty texts and 99 where the stored one has
// "Play" and 10.
TEST_F(removal, key_bindings_go_by_key_modifiers_and_overlapping_phases) {
  // Each phase is one bit of the mask: first press is 2, release is 8. The two share no bit, while
  // the mask of both, 10, overlaps either.
  const bit_field<std::uint32_t> first_press(1u << 1);
  const bit_field<std::uint32_t> release(1u << 3);
  ui().add_global_key_shortcut(key_shortcut("Play", "Show", 'P', true, false, false, 10, first_press, false));
  ui().add_key_shortcut(20, key_shortcut("Stop", "Show", 'S', 20, first_press, false));
  // Measured after adding and compared by difference, so bindings that were there already don't
  // matter.
  const std::size_t globals = ui().get_global_key_shortcuts().size();
  EXPECT_FALSE(ui().remove_global_key_shortcut(
      key_shortcut("", "", 'P', false, false, false, 10, first_press, false)))
      << "Ctrl differs";
  EXPECT_FALSE(ui().remove_global_key_shortcut(key_shortcut("", "", 'P', true, false, false, 10, release, false)))
      << "no phase in common";
  EXPECT_TRUE(ui().remove_global_key_shortcut(
      key_shortcut("", "", 'P', true, false, false, 99, bit_field<std::uint32_t>((1u << 1) | (1u << 3)), false)));
  EXPECT_EQ(ui().get_global_key_shortcuts().size(), globals - 1);
  EXPECT_FALSE(ui().remove_key_shortcut(21, key_shortcut("", "", 'S', 21, first_press, false)))
      << "an item without bindings";
  EXPECT_TRUE(ui().remove_key_shortcut(20, key_shortcut("", "", 'S', 20, first_press, false)));
  EXPECT_TRUE(ui().get_key_shortcuts(20).empty());
}

// Ids need not be unique. From 4, 7, 4, 9 one call takes out only the first 4, and the second
// stays behind 7; an unknown id such as 8 gives false.
TEST_F(removal, a_link_is_removed_by_id_and_the_others_keep_their_order) {
  tree_graph graph("graph", 50);
  for (int id : {4, 7, 4, 9}) {
    tree_graph_link link;
    link.id_ = id;
    graph.add_link(link);
  }
  EXPECT_TRUE(graph.remove_link(4));
  EXPECT_FALSE(graph.remove_link(8));
  std::vector<int> left;
  for (const tree_graph_link& link : graph.get_links()) left.push_back(link.id_);
  EXPECT_EQ(left, (std::vector<int>{7, 4, 9})) << "only the first of the id";
}

// The window keeps its width of 0.1 and moves so that the marked 0.5 lies a fifth of that width
// past its low end: 0.5 - 0.02 = 0.48, and 0.48 + 0.1 = 0.58. The event carries the new low and
// high ends in `a_data` and `b_data`.
TEST_F(removal, a_pan_zoom_step_brings_the_marked_position_into_view_and_tells_every_peer) {
  pan_zoom_slider s(7, 0.0, 0.1, 0.0, 1.0);
  s.set_cursor_value(0.5);
  s.step();
  // A tolerance is needed because values such as 0.1 have no exact binary form.
  EXPECT_NEAR(s.get_low_value(), 0.48, 1e-12);
  EXPECT_NEAR(s.get_high_value(), 0.58, 1e-12);
  ui().deliver_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event_type, event_type::auto_value);
  EXPECT_TRUE(events[0].need_remote_update);
  EXPECT_NEAR(events[0].a_data, 0.48, 1e-12);
  EXPECT_NEAR(events[0].b_data, 0.58, 1e-12);
}

// The caller's id and string come back in the answer. Enter gives the first number, 4, with true;
// Escape gives the second, 9, with false.
TEST_F(removal, the_applications_confirmation_box_answers_with_its_accept_or_cancel_event) {
  struct answer_case {
    int key;
    int i_value;
    bool b_value;
  };
  for (const answer_case c : {answer_case{platform::window::vk::enter, 4, true},
                              answer_case{platform::window::vk::escape, 9, false}}) {
    // The list is shared by both rounds, so the first answer has to go before the second is
    // counted.
    events.clear();
    message_box* box = open_confirmation_box(77, "deck", "Delete the cue?", 4, 9, "Delete", "Keep", true);
    EXPECT_EQ(box->get_title(), "Confirmation Box");
    EXPECT_EQ(box->get_buttons()[0].label, "Delete");
    EXPECT_EQ(box->get_buttons()[1].label, "Keep");
    EXPECT_TRUE(box->is_fixed());
    ui().on_key(c.key, 1);
    ASSERT_EQ(events.size(), 1u) << "the anonymous box's own result stays inside";
    EXPECT_EQ(events[0].id, 77);
    EXPECT_EQ(events[0].string_id, "deck");
    EXPECT_EQ(events[0].event_type, event_type::button_pressed);
    EXPECT_EQ(events[0].i_value, c.i_value);
    EXPECT_EQ(events[0].b_value, c.b_value);
    // The box is still read here after it was answered, so closing may only hide it, not delete it
    // at once.
    EXPECT_FALSE(box->is_open());
  }
}

}  // namespace
}  // namespace oxel::oglui
