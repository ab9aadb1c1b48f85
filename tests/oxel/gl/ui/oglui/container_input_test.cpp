/*
 * Sends synthetic pointer and key messages to windows and checks how they move, snap, resize,
 * close, minimise, fold and scroll, and what they report. Messages enter through the ui; those
 * that no item takes end in unclaimed, while the reports of the windows land in events. These are
 * read straight after the input, without a call to deliver them. Modifier keys are not sent as
 * messages but set on the fake keyboard, and have to be held before the pointer or key message
 * they should affect.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/widget.h"
#include "platform/window/virtual_keys.h"
#include "tests/oxel/gl/ui/oglui/input_test_support.h"
#include "tests/oxel/gl/ui/oglui/pointer_test_support.h"

namespace oxel::oglui::test {
namespace {

namespace vk = platform::window::vk;
using test::press;
using test::release;
using test::drag;
using test::double_click;
using test::wheel_away;
using test::wheel_towards;

// An 800 x 600 surface whose application records the events and the
// pointer messages no item took.
class container_input : public event_recording_fixture {
 protected:
  void SetUp() override {
    event_recording_fixture::SetUp();
    ui().set_mouse_callback([this](const mouse_event& m) { unclaimed.push_back(m); });
  }

  // A registered window with a title bar of 16 and close and minimise buttons of 16.
  widget* window(int id, vector2i position, vector2i size, bool fixed = false) {
    // A fixed window is not dragged by its bar, not minimised by a double click on it and not
    // closed by Ctrl+F4.
    auto* w = new widget("window " + std::to_string(id), id, true, true, fixed);
    ui().add_container(w);
    w->set_position(position.x(), position.y());
    w->set_size(size.x(), size.y());
    return w;
  }

  // Goes by way of the halfway point, so a window sees two moves and its end place must not depend
  // on the number of steps: (150, 108) to (190, 138) passes (170, 123). Drags carry button -1,
  // since no button changes during them, and the release repeats the last point.
  void drag_pointer(vector2i from, vector2i to) {
    ui().on_mouse_button(from.x(), from.y(), 0, press);
    ui().on_mouse_button((from.x() + to.x()) / 2, (from.y() + to.y()) / 2, -1, drag);
    ui().on_mouse_button(to.x(), to.y(), -1, drag);
    ui().on_mouse_button(to.x(), to.y(), 0, release);
  }

  void click(vector2i at) {
    ui().on_mouse_button(at.x(), at.y(), 0, press);
    ui().on_mouse_button(at.x(), at.y(), 0, release);
  }

  // In the order of reporting, from the start of the test or the last clear.
  std::vector<int> event_types() const {
    std::vector<int> types;
    for (const event& e : events) types.push_back(e.event_type);
    return types;
  }

  // hold() takes ctrl, alt and shift in that order, and shapes records the cursor shapes that were
  // set.
  fake_input keyboard;
  std::vector<mouse_event> unclaimed;
};

TEST_F(container_input, the_title_bar_drags_the_window_and_the_body_does_not) {
  widget* w = window(1, {100, 100}, {200, 150});
  // Held 8 below the top of the bar and moved by (40, 30), which takes the window from (100, 100)
  // to (140, 130).
  drag_pointer({150, 108}, {190, 138});
  EXPECT_EQ(w->get_position(), vector2i(140, 130));
  EXPECT_FALSE(w->is_dragging()) << "the release ends the drag";

  unclaimed.clear();
  // The window now stands at (140, 130), so this press is at (60, 70) within it, as checked below.
  // The first unclaimed message is the press itself.
  drag_pointer({200, 200}, {260, 260});
  EXPECT_EQ(w->get_position(), vector2i(140, 130));
  ASSERT_FALSE(unclaimed.empty()) << "the body hands the pointer to the application";
  EXPECT_EQ(unclaimed[0].item_id, 1);
  EXPECT_EQ(unclaimed[0].state, press);
  EXPECT_EQ(unclaimed[0].x, 60) << "in the window's coordinates";
  EXPECT_EQ(unclaimed[0].y, 70);
  EXPECT_EQ(unclaimed[0].width, 200) << "with the window's size";
}

TEST_F(container_input, alt_drags_from_anywhere_and_a_fixed_bar_stays_put) {
  widget* fixed = window(1, {100, 100}, {200, 150}, true);
  drag_pointer({150, 108}, {190, 138});
  EXPECT_EQ(fixed->get_position(), vector2i(100, 100)) << "a fixed title bar cannot be dragged";

  widget* w = window(2, {400, 100}, {200, 150});
  // Only alt is held. The press at (500, 200) is in the middle of the body, and the travel of (20,
  // 30) moves the window all the same.
  keyboard.hold(false, true, false);
  drag_pointer({500, 200}, {520, 230});
  EXPECT_EQ(w->get_position(), vector2i(420, 130));
}

struct bar_click_case {
  const char* name;
  bool fit;
  bool info;
  int x;  // relative to a window 300 wide
  // Also decides the expected state: the window is hidden after close alone and minimised after
  // minimise alone.
  int expected_event;  // -1: none
};

void PrintTo(const bar_click_case& c, std::ostream* os) { *os << c.name; }

class title_bar_buttons : public container_input,
                          public ::testing::WithParamInterface<bar_click_case> {};

TEST_P(title_bar_buttons, a_click_in_a_slot_acts_for_that_button) {
  const bar_click_case& c = GetParam();
  widget* w = window(5, {0, 100}, {300, 200});
  w->set_fit_button(c.fit);
  w->set_info_button(c.info);
  // The window stands at x 0, so the x of the case is the surface x too; y 108 is halfway down the
  // bar of 16 that begins at 100.
  click({c.x, 108});
  const std::vector<int> expected =
      c.expected_event < 0 ? std::vector<int>{} : std::vector<int>{c.expected_event};
  // Compares the whole list, so a click that sets off a second button fails as well as one that
  // sets off none.
  EXPECT_EQ(event_types(), expected);
  EXPECT_EQ(w->is_visible(), c.expected_event != event_type::close);
  EXPECT_EQ(w->is_minimized(), c.expected_event == event_type::minimize);
}

// Slot n from the right covers 300 - 16n to 316 - 16n, and a button that is off takes no slot.
// With fit on, minimise therefore moves from 268..284 to 252..268, and info from there to
// 236..252, where x 245 hits it.
INSTANTIATE_TEST_SUITE_P(
    slots, title_bar_buttons,
    ::testing::Values(
        // Close covers 284 to 300, minimise 268 to 284, both ends left out.
        bar_click_case{"close", false, false, 290, event_type::close},
        bar_click_case{"close_left_edge_is_out", false, false, 284, -1},
        bar_click_case{"minimise", false, false, 283, event_type::minimize},
        bar_click_case{"minimise_left_edge_is_out", false, false, 268, -1},
        bar_click_case{"left_of_the_buttons", false, false, 250, -1},
        // Fit takes the second slot and pushes minimise to the third; info the fourth.
        bar_click_case{"fit_second", true, false, 275, event_type::fit_request},
        bar_click_case{"minimise_third_after_fit", true, false, 260, event_type::minimize},
        bar_click_case{"info_third_without_fit", false, true, 260, event_type::info},
        bar_click_case{"info_fourth_after_fit", true, true, 245, event_type::info}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(container_input, a_press_on_close_released_elsewhere_does_not_close) {
  widget* w = window(1, {0, 100}, {300, 200});
  ui().on_mouse_button(290, 108, 0, press);
  // The pointer leaves the button for the body, 32 further down. A button acts on the release, and
  // only with the pointer still on it; a press that began on a button does not turn into a drag
  // either.
  ui().on_mouse_button(290, 140, -1, drag);
  ui().on_mouse_button(290, 140, 0, release);
  EXPECT_TRUE(w->is_visible());
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(w->get_position(), vector2i(0, 100)) << "a held button does not drag";
}

TEST_F(container_input, close_hides_and_reports_the_title_and_size) {
  widget* w = window(7, {0, 100}, {300, 200});
  w->set_string_id("panel");
  click({290, 108});
  EXPECT_FALSE(w->is_visible());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event_type, event_type::close);
  EXPECT_EQ(events[0].id, 7);
  EXPECT_EQ(events[0].type, type_widget);
  EXPECT_EQ(events[0].string_id, "panel");
  EXPECT_EQ(events[0].s_value, "window 7");
  // The full size is reported although the window is hidden by then.
  EXPECT_EQ(events[0].a_data, 300);
  EXPECT_EQ(events[0].b_data, 200);
}

TEST_F(container_input, fit_reports_where_it_was_pressed) {
  widget* w = window(3, {0, 100}, {300, 200});
  w->set_fit_button(true);
  // 274 lies in the second slot, 268 to 284, which fit takes from minimise. The event gives the
  // point on the surface, (274, 108), and not the 8 within the bar.
  click({290 - 16, 108});
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event_type, event_type::fit_request);
  EXPECT_EQ(events[0].id, 3);
  EXPECT_EQ(events[0].s_value, "window 3");
  EXPECT_EQ(events[0].a_data, 274);
  EXPECT_EQ(events[0].b_data, 108);
}

TEST_F(container_input, minimise_and_a_bar_double_click_flip_between_bar_and_window) {
  widget* w = window(1, {0, 100}, {300, 200});
  click({275, 108});
  EXPECT_TRUE(w->is_minimized());
  // The width stays and the height shrinks to that of the bar; the old height is kept for
  // restoring.
  EXPECT_EQ(w->get_size(), vector2i(300, 16));
  // The double click restores the window at once, before its release, and the release adds no
  // third event.
  ui().on_mouse_button(100, 108, 0, double_click);
  EXPECT_FALSE(w->is_minimized());
  EXPECT_EQ(w->get_size(), vector2i(300, 200));
  ui().on_mouse_button(100, 108, 0, release);
  EXPECT_EQ(event_types(), (std::vector<int>{event_type::minimize, event_type::restore}));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].b_data, 16) << "the minimised window reports its bar";

  events.clear();
  widget* fixed = window(2, {0, 400}, {300, 100}, true);
  // A full click comes first, so the double click is the second half of a pair, and neither half
  // may do anything on a fixed window.
  click({100, 408});
  ui().on_mouse_button(100, 408, 0, double_click);
  EXPECT_FALSE(fixed->is_minimized()) << "no minimise button, no minimising";
  EXPECT_TRUE(events.empty());
}

TEST_F(container_input, a_minimised_window_misses_presses_below_its_bar) {
  widget* w = window(1, {0, 100}, {300, 200});
  w->minimize();
  // This point was body before the window shrank to y 100 to 116. The second drag starts within
  // the bar, and its travel of (50, 50) shows in full.
  drag_pointer({100, 150}, {150, 200});
  EXPECT_EQ(w->get_position(), vector2i(0, 100));
  drag_pointer({100, 108}, {150, 158});
  EXPECT_EQ(w->get_position(), vector2i(50, 150)) << "the bar still drags";
}

TEST_F(container_input, fold_hides_and_shows_the_fold_items_and_without_them_goes_away) {
  widget* w = window(1, {0, 100}, {300, 200});
  // With close and minimise off, fold moves up into the first slot, which is why the clicks go to
  // x 290.
  w->set_close_button(false);
  w->set_minimize_button(false);
  w->set_fold_button(true);
  auto* section = new widget("section", 2, true, false, true);
  w->add_item(section);
  // A null among the fold items is allowed and passed over.
  w->set_fold_items({section, nullptr});
  click({290, 108});
  EXPECT_TRUE(w->is_folded());
  EXPECT_FALSE(section->is_visible());
  click({290, 108});
  EXPECT_FALSE(w->is_folded());
  EXPECT_TRUE(section->is_visible());
  // Folding and unfolding report the same event type, so a listener has to ask the window which of
  // the two it was.
  EXPECT_EQ(event_types(), (std::vector<int>{event_type::fold, event_type::fold}));

  // With nothing to fold, the click takes the button itself away instead of switching the state.
  w->set_fold_items({});
  click({290, 108});
  EXPECT_FALSE(w->has_fold_button());
  EXPECT_FALSE(w->is_folded());
}

struct snap_case {
  const char* name;
  vector2i drop;      // where the moved window's top left is dragged to
  vector2i expected;  // where it ends
};

void PrintTo(const snap_case& c, std::ostream* os) { *os << c.name; }

class snapping : public container_input, public ::testing::WithParamInterface<snap_case> {};

TEST_P(snapping, a_dragged_window_meets_near_edges_of_the_others) {
  const snap_case& c = GetParam();
  // Spans 300 to 500 across and 100 to 300 down; the moved window is 100 x 50.
  window(1, {300, 100}, {200, 200});
  widget* moved = window(2, {0, 400}, {100, 50});
  // Grabbed at (10, 8) of its title bar.
  drag_pointer({10, 408}, {c.drop.x() + 10, c.drop.y() + 8});
  EXPECT_EQ(moved->get_position(), c.expected);
}

// At x 193 the right edge is at 293, 7 short of 300, and is pulled to x 200; at 189 the gap is 11
// and nothing happens, so the reach lies between the two. In the last case the top, 4 below the
// other's bottom, moves up to 300, while the left edge, 20 away, stays.
INSTANTIATE_TEST_SUITE_P(
    edges, snapping,
    ::testing::Values(
        // Its right edge 7 short of the other's left edge (300).
        snap_case{"seven_pixels_meet", {193, 150}, {200, 150}},
        snap_case{"eleven_pixels_stay", {189, 150}, {189, 150}},
        snap_case{"overlapping_left_edges_meet", {305, 150}, {300, 150}},
        // Below the other window: the left edges are near but the spans do not
        // overlap vertically within the distance, so only y is free to snap.
        snap_case{"far_below_no_snap", {195, 350}, {195, 350}},
        snap_case{"top_meets_bottom", {320, 304}, {320, 300}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(container_input, hidden_windows_do_not_attract) {
  widget* other = window(1, {300, 100}, {200, 200});
  other->hide();
  widget* moved = window(2, {0, 400}, {100, 50});
  // The same drop as in the case that snaps to 200: (203, 158) less the grabbing point (10, 8) is
  // (193, 150).
  drag_pointer({10, 408}, {203, 158});
  EXPECT_EQ(moved->get_position(), vector2i(193, 150));
}

struct grip_case {
  const char* name;
  int corner;
  vector2i grip;  // a point on the grip, relative to the window
  vector2i size;  // after the pointer travels (+20, +10)
};

void PrintTo(const grip_case& c, std::ostream* os) { *os << c.name; }

class resize_grip : public container_input, public ::testing::WithParamInterface<grip_case> {};

// The travel of (20, 10) counts outwards from the grip's corner. On a right corner the width grows
// to 220, on a left one it falls to 180; on a bottom corner the height grows to 160, on a top one
// it falls to 140. The top left of the window stays where it is even when that is the corner held.
TEST_P(resize_grip, the_grip_corner_decides_how_the_travel_resizes) {
  const grip_case& c = GetParam();
  widget* w = window(1, {100, 100}, {200, 150});
  w->set_resizable(true);
  w->set_grip_corner(c.corner);
  // The upper grips lie where the title bar and its buttons are; without a bar the press reaches
  // the grip.
  if (c.corner == 2 || c.corner == 4) w->set_bar_height(0);
  const vector2i from = vector2i(100, 100) + c.grip;
  drag_pointer(from, from + vector2i(20, 10));
  EXPECT_EQ(w->get_size(), c.size);
  EXPECT_EQ(w->get_position(), vector2i(100, 100)) << "the position stays";
  ASSERT_FALSE(events.empty());
  // The last event is the one to look at: the pointer moves in two steps, and the final size is
  // what counts.
  EXPECT_EQ(events.back().event_type, event_type::resize);
  EXPECT_EQ(events.back().a_data, c.size.x());
  EXPECT_EQ(events.back().b_data, c.size.y());
  EXPECT_FALSE(w->is_resizing());
}

INSTANTIATE_TEST_SUITE_P(corners, resize_grip,
                         ::testing::Values(grip_case{"bottom_right", 10, {195, 145}, {220, 160}},
                                           grip_case{"bottom_left", 8, {5, 145}, {180, 160}},
                                           grip_case{"top_left", 2, {5, 5}, {180, 140}},
                                           grip_case{"top_right", 4, {195, 5}, {220, 140}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(container_input, shift_keeps_the_ratio_and_the_minimum_holds) {
  widget* w = window(1, {100, 100}, {200, 100});
  w->set_resizable(true);
  keyboard.hold(false, false, true);
  ui().on_mouse_button(295, 195, 0, press);
  // Travel of (40, 10) from the press: the width leads with 240, and the ratio of 2 gives the
  // height of 120.
  ui().on_mouse_button(335, 205, -1, drag);
  EXPECT_EQ(w->get_size(), vector2i(240, 120)) << "the wider travel leads";
  // Travel is measured from the press and not from the last move, so it is now (40, 70). The
  // height leads with 100 + 70 = 170, and the ratio of 240 to 120 gives a width of 340.
  ui().on_mouse_button(335, 265, -1, drag);
  EXPECT_EQ(w->get_size(), vector2i(340, 170)) << "then the taller one, at the ratio of that moment";
  ui().on_mouse_button(335, 265, 0, release);

  keyboard.hold(false, false, false);
  // The window now ends at (440, 270), so this point is on its grip again. The move that follows
  // goes far beyond the top left and would make both sides negative without the minimum.
  ui().on_mouse_button(435, 265, 0, press);
  ui().on_mouse_button(-300, -300, -1, drag);
  ui().on_mouse_button(-300, -300, 0, release);
  EXPECT_EQ(w->get_size(), w->get_min_size()) << "never below the minimum";
}

TEST_F(container_input, without_the_resizable_flag_the_corner_is_plain_body) {
  widget* w = window(1, {100, 100}, {200, 150});
  // The same point and travel that resize a window from its bottom-right grip; here neither the
  // size changes nor a grip answers.
  drag_pointer({295, 245}, {315, 255});
  EXPECT_EQ(w->get_size(), vector2i(200, 150));
  // Fixed, so that its bar neither drags nor holds buttons over the grip.
  widget* bar_only = window(2, {400, 100}, {200, 150}, true);
  bar_only->set_resizable(true);
  bar_only->minimize();
  // The bar covers y 100 to 116, so this is 5 from its right edge and 2 from its bottom, where a
  // grip would sit if a minimised window had one.
  drag_pointer({595, 114}, {615, 124});
  EXPECT_EQ(bar_only->get_size(), vector2i(200, 16)) << "a minimised window has no grip";
  EXPECT_FALSE(bar_only->is_resizing());
}

TEST_F(container_input, the_grip_shows_the_diagonal_cursor_while_hovered) {
  widget* w = window(1, {100, 100}, {200, 150});
  w->set_resizable(true);
  // Hovering is enough, with no button down. The window's own cursor and the shape handed to the
  // platform are checked side by side, as they are kept separately.
  ui().on_mouse_move(295, 245);
  EXPECT_EQ(w->get_cursor(), 32642);
  ASSERT_FALSE(keyboard.shapes.empty());
  EXPECT_EQ(keyboard.shapes.back(), platform::os::cursor_shape::size_nwse);
  ui().on_mouse_move(200, 200);
  EXPECT_EQ(w->get_cursor(), cursor_arrow);
  EXPECT_EQ(keyboard.shapes.back(), platform::os::cursor_shape::arrow);

  // The bottom-left grip lies on the other diagonal, so the shape has to follow the corner.
  w->set_grip_corner(8);
  ui().on_mouse_move(104, 245);
  EXPECT_EQ(keyboard.shapes.back(), platform::os::cursor_shape::size_nesw);
  // A point outside the window. The window gets no hit there, yet its cursor has to go back to the
  // arrow.
  ui().on_mouse_move(700, 500);
  EXPECT_EQ(keyboard.shapes.back(), platform::os::cursor_shape::arrow) << "leaving the window";
  EXPECT_EQ(w->get_cursor(), cursor_arrow);
}

TEST_F(container_input, the_wheel_scrolls_until_the_end_then_goes_to_the_parent) {
  widget* outer = window(1, {0, 0}, {400, 400});
  auto* inner = new input_panel(2, {10, 20}, {200, 100});
  outer->add_item(inner);
  inner->set_position(10, 20);
  auto* list = new widget("list", 3, true, false, true);
  inner->add_item(list);
  list->set_position(0, 0);
  list->set_size(150, 80);
  list->set_margin(0);
  // Eight rows of 20 make 160 in a list of 80, so the list has to scroll. The rows do not consume
  // the wheel, otherwise it would stop at them and never reach the list.
  for (int i = 0; i < 8; ++i) child_at(*list, 30 + i, {0, i * 20}, {100, 20})->consumes = false;
  list->update_layout();
  ASSERT_TRUE(list->is_vertical_scroll_active());

  // The result tells whether anyone took the turn. The list cannot scroll further up, so it passes
  // the turn on, and the panel around it declines as well.
  EXPECT_FALSE(ui().on_mouse_button(50, 50, 0, wheel_away)) << "already at the top";
  EXPECT_EQ(inner->seen.size(), 1u) << "the parent is offered the turn";
  EXPECT_TRUE(ui().on_mouse_button(50, 50, 0, wheel_towards));
  EXPECT_GT(list->get_vertical_scroll_bar().get_value(), 0.0);
  // Still one: while the list can scroll it keeps the turn, and the parent is not asked.
  EXPECT_EQ(inner->seen.size(), 1u);
  // The condition does the scrolling and ends when a turn is refused; the limit of 10 ends the
  // loop should that never happen.
  for (int i = 0; i < 10 && ui().on_mouse_button(50, 50, 0, wheel_towards); ++i) {
  }
  EXPECT_EQ(list->get_vertical_scroll_bar().get_value(), 1.0);
  EXPECT_FALSE(ui().on_mouse_button(50, 50, 0, wheel_towards)) << "at the bottom";
}

TEST_F(container_input, ctrl_f4_closes_a_window_that_has_a_close_button) {
  // Ctrl alone closes. No modifier, shift added to ctrl, or a fixed window each leave it open, and
  // the key then counts as not taken.
  const struct {
    bool ctrl, alt, shift, fixed;
    bool closes;
  } cases[] = {{true, false, false, false, true},
               {false, false, false, false, false},
               {true, false, true, false, false},
               {true, false, false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ctrl << c.alt << c.shift << c.fixed);
    events.clear();
    widget* w = window(1, {0, 0}, {200, 100}, c.fixed);
    ui().set_focus_item(w);
    keyboard.hold(c.ctrl, c.alt, c.shift);
    EXPECT_EQ(ui().on_key(vk::f4, key_phases::first_press), c.closes);
    EXPECT_EQ(w->is_visible(), !c.closes);
    EXPECT_EQ(event_types(), c.closes ? std::vector<int>{event_type::close} : std::vector<int>{});
    // The next round makes a window with the same id at the same place, so this one has to go
    // first.
    ui().remove_container(w, true);
  }
}

TEST_F(container_input, anonymous_and_hidden_containers_report_nothing) {
  auto* anonymous = new widget("anonymous", invalid_id, true, true, false);
  ui().add_container(anonymous);
  anonymous->set_position(0, 0);
  anonymous->set_size(200, 100);
  // In the body, where a window with an id would hand the press to the application.
  click({100, 60});
  EXPECT_TRUE(unclaimed.empty());
  // The window is 200 wide, so its close slot covers 184 to 200.
  click({190, 8});
  EXPECT_FALSE(anonymous->is_visible()) << "its close button works";
  EXPECT_TRUE(events.empty()) << "but its events reach no one";

  // Given to the window directly, so that its own refusal is tested and not the search for the
  // item under the pointer. (10, 8) is on the title bar, where a press on a visible window begins
  // a drag.
  mouse_state m;
  m.state = press;
  m.pointer_local = vector2i(10, 8);
  widget* w = window(4, {300, 300}, {200, 100});
  w->hide();
  EXPECT_FALSE(w->on_mouse(m)) << "a hidden window takes nothing";
  EXPECT_FALSE(w->is_dragging());
}

}  // namespace
}  // namespace oxel::oglui::test
