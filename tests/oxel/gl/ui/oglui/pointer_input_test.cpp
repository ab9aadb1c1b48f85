/*
 * Feeds raw pointer messages to the interface and checks who receives them, in what state and at
 * which local position. A message enters through on_mouse_button or on_mouse_move; probe items
 * note it in seen or in a shared journal, the fixture's events collect what the interface reports,
 * and unclaimed collects what goes to the application instead. The interface remembers the held
 * button, hover, focus, pop-up and any zoom or pan gesture between messages, so the order of calls
 * within a test matters. Item states read 0 for a press, 1 release, 3 drag, 4 double click, and 5
 * and 6 for the two wheel directions.
 */
#include <gtest/gtest.h>

#include <thread>

#include "input_test_support.h"
#include "pointer_test_support.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui {
namespace {

using test::child_at;
using test::double_click;
using test::drag;
using test::event_recording_fixture;
using test::fake_input;
using test::input_panel;
using test::input_probe;
using test::journal;
using test::oglui_fixture;
using test::pointer_seen;
using test::press;
using test::release;
using test::ui;
using test::wheel_away;
using test::wheel_towards;
using test::window_at;

// An 800 x 600 surface with the application's callbacks recording what reaches them.
class pointer_input : public event_recording_fixture {
 protected:
  // The base set-up runs first, and only then is the callback installed. It captures this, so it
  // may be called only while the fixture exists.
  void SetUp() override {
    event_recording_fixture::SetUp();
    ui().set_mouse_callback([this](const mouse_event& m) { unclaimed.push_back(m); });
  }
  // Stands in for the keyboard and the cursor: hold takes Ctrl, Alt and Shift in that order,
  // shapes lists the cursor shapes set, and counter is the cursor's show count.
  fake_input keyboard;
  // Messages handed to the application's callback, in order of arrival.
  std::vector<mouse_event> unclaimed;
};

TEST_F(pointer_input, a_press_raises_the_window_and_the_release_follows_the_pressed_item) {
  journal log;
  input_panel* back = window_at(1, {100, 100}, {200, 200}, &log);
  input_probe* button = child_at(*back, 11, {10, 20}, {50, 20}, &log);
  input_panel* front = window_at(2, {0, 0}, {100, 100}, &log);
  ASSERT_EQ(ui().get_top_container(), front);

  // The button's corner is at (110, 120) on the surface, so this press is at (10, 5) within it.
  // The front window ends at 100 and is not hit.
  EXPECT_TRUE(ui().on_mouse_button(120, 125, 0, press)) << "on the button, outside the front window";
  EXPECT_EQ(ui().get_top_container(), back);
  EXPECT_EQ(ui().get_focus_item(), button);
  // Drags are sent with button -1, since the interface already knows which button is held. The
  // pointer is now far outside the button and its window, yet the button still gets the drag and
  // the release, at (400 - 110, 500 - 120) = (290, 380).
  ui().on_mouse_button(400, 500, -1, drag);
  ui().on_mouse_button(400, 500, 0, release);
  ASSERT_EQ(button->seen.size(), 3u);
  EXPECT_EQ(button->seen[0].state, 0);
  EXPECT_EQ(button->seen[0].press_local, vector2i(10, 5));
  EXPECT_EQ(button->seen[1].state, 3);
  EXPECT_EQ(button->seen[2].state, 1);
  EXPECT_EQ(button->seen[2].pointer_local, vector2i(290, 380));
  EXPECT_TRUE(front->seen.empty());
  EXPECT_TRUE(back->seen.empty()) << "the button does not hand the message on";
  EXPECT_TRUE(unclaimed.empty());
}

// One message as it is sent (button and action) and as the item should see it (state and
// seen_button). The two buttons differ for wheel turns.
struct message_case {
  const char* name;
  int button;
  int action;
  int state;
  int seen_button;
};

class pointer_message_kinds : public pointer_input, public ::testing::WithParamInterface<message_case> {};

TEST_P(pointer_message_kinds, reach_the_item_under_the_pointer_with_their_state) {
  const message_case& c = GetParam();
  input_panel* w = window_at(1, {0, 0}, {300, 300});
  input_probe* it = child_at(*w, 11, {50, 50}, {100, 40});
  // A click first, as a double click always follows one; then the pointer rests.
  ui().on_mouse_button(60, 70, 0, press);
  ui().on_mouse_button(60, 70, 0, release);
  ui().on_mouse_move(60, 70);
  // Drops the press and release of the preparatory click, so that exactly one message is left to
  // check.
  it->seen.clear();
  EXPECT_TRUE(ui().on_mouse_button(60, 70, c.button, c.action));
  ASSERT_EQ(it->seen.size(), 1u);
  EXPECT_EQ(it->seen[0].state, c.state);
  EXPECT_EQ(it->seen[0].button, c.seen_button);
  EXPECT_EQ(it->seen[0].pointer_local, vector2i(10, 20));
  EXPECT_EQ(ui().get_mouse_state(), c.state);
}

// Both wheel cases send button 1 but expect 0, because the preparatory click used the left button.
INSTANTIATE_TEST_SUITE_P(
    kinds, pointer_message_kinds,
    ::testing::Values(message_case{"left_press", 0, press, 0, 0}, message_case{"right_press", 2, press, 0, 2},
                      message_case{"middle_press", 1, press, 0, 1},
                      message_case{"double_click", 0, double_click, 4, 0},
                      // The wheel keeps the last button used.
                      message_case{"wheel_away", 1, wheel_away, 5, 0},
                      message_case{"wheel_towards", 1, wheel_towards, 6, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The window's double click is the second press of a quick pair, wherever
// it lands near the first. On the item the first press went to (or again on
// nothing) it stays a double click; over another item, the window's empty
// part or outside every window it is that place's own press.
struct second_click_case {
  // Two click positions and the states that each possible receiver should have seen by the end,
  // after both releases.
  const char* name;
  vector2i first;
  vector2i second;
  std::vector<int> a_states;
  std::vector<int> b_states;
  std::vector<int> window_states;
  std::vector<int> application_states;
  int focus_id;  // 0: none
};

// GoogleTest finds this overload through the namespace of the type and prints the case's name in
// failure messages instead of the raw bytes of the struct.
void PrintTo(const second_click_case& c, std::ostream* os) { *os << c.name; }

class second_click : public pointer_input, public ::testing::WithParamInterface<second_click_case> {};

TEST_P(second_click, goes_to_the_item_under_the_pointer) {
  const second_click_case& c = GetParam();
  input_panel* w = window_at(1, {0, 0}, {120, 100});
  // On the surface, a covers x 20 to 60 and b covers 70 to 110, both at y 20 to 40. The rest of
  // the 120 x 100 window is its empty part.
  input_probe* a = child_at(*w, 11, {20, 20}, {40, 20});
  input_probe* b = child_at(*w, 12, {70, 20}, {40, 20});
  ui().on_mouse_button(c.first.x(), c.first.y(), 0, press);
  ui().on_mouse_button(c.first.x(), c.first.y(), 0, release);
  ui().on_mouse_button(c.second.x(), c.second.y(), 0, double_click);
  // Read before the release, so it shows the focus set by the second click's press and not any
  // later change.
  const item* focus = ui().get_focus_item();
  ui().on_mouse_button(c.second.x(), c.second.y(), 0, release);
  const auto states = [](const std::vector<pointer_seen>& seen) {
    std::vector<int> out;
    for (const pointer_seen& s : seen) out.push_back(s.state);
    return out;
  };
  EXPECT_EQ(states(a->seen), c.a_states);
  EXPECT_EQ(states(b->seen), c.b_states);
  EXPECT_EQ(states(w->seen), c.window_states);
  std::vector<int> application;
  for (const mouse_event& m : unclaimed) application.push_back(m.state);
  EXPECT_EQ(application, c.application_states);
  EXPECT_EQ(focus ? focus->get_id() : 0, c.focus_id);
}

// A true double click reads 0, 1, 4, 1 at a single receiver. When the place changes, each receiver
// reads a plain 0, 1: in the neighbour case (50, 30) is on a and (80, 30) on b. In the case that
// leaves the windows, x = 125 is just past the window's edge at 120, and the press there also
// clears the focus.
INSTANTIATE_TEST_SUITE_P(
    places, second_click,
    ::testing::Values(
        second_click_case{"on_the_same_item", {50, 30}, {52, 31}, {0, 1, 4, 1}, {}, {}, {}, 11},
        second_click_case{"on_the_neighbouring_item", {50, 30}, {80, 30}, {0, 1}, {0, 1}, {}, {}, 12},
        second_click_case{"from_the_window_onto_an_item", {90, 60}, {90, 30}, {}, {0, 1}, {0, 1}, {}, 12},
        second_click_case{"from_an_item_onto_the_window", {50, 30}, {50, 60}, {0, 1}, {}, {0, 1}, {}, 1},
        second_click_case{"from_an_item_out_of_the_windows", {100, 30}, {125, 30}, {}, {0, 1}, {}, {0, 1}, 0},
        second_click_case{"twice_outside_the_windows", {300, 200}, {303, 201}, {}, {}, {}, {0, 1, 4, 1}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A list rebuilds its rows when the first click selects one: the double
// click over the new row is still the list's, and a row of another list is not.
TEST_F(pointer_input, a_double_click_over_a_rebuilt_row_still_reaches_its_list) {
  input_panel* w = window_at(1, {0, 0}, {300, 100});
  auto* rows = new input_panel(2, {0, 0}, {100, 100});
  w->add_item(rows);
  rows->set_position(0, 0);
  auto* others = new input_panel(3, {100, 0}, {100, 100});
  w->add_item(others);
  others->set_position(100, 0);
  input_probe* first_row = child_at(*rows, 21, {0, 0}, {100, 20});
  // The row passes its messages on, so the list behind it receives them too. That list is what
  // both clicks have in common once the row itself is replaced.
  first_row->forward_to_parent(true);
  input_probe* next_list_row = child_at(*others, 31, {0, 0}, {100, 20});
  next_list_row->forward_to_parent(true);
  ui().on_mouse_button(50, 10, 0, press);
  ui().on_mouse_button(50, 10, 0, release);
  // The true flag deletes the row, so first_row must not be used from here on. The interface
  // cannot recognise the second click by the row it pressed first, only by the list.
  rows->remove_item(first_row, true);
  input_probe* rebuilt = child_at(*rows, 22, {0, 0}, {100, 20});
  rebuilt->forward_to_parent(true);
  ui().on_mouse_button(52, 11, 0, double_click);
  ui().on_mouse_button(52, 11, 0, release);
  // Also sent as a double click, but over a row of the other list, where no first press was made.
  ui().on_mouse_button(120, 11, 0, double_click);
  ui().on_mouse_button(120, 11, 0, release);
  const auto states = [](const std::vector<pointer_seen>& seen) {
    std::vector<int> out;
    for (const pointer_seen& s : seen) out.push_back(s.state);
    return out;
  };
  EXPECT_EQ(states(rows->seen), (std::vector<int>{0, 1, 4, 1}));
  EXPECT_EQ(states(others->seen), (std::vector<int>{0, 1})) << "the other list's row is a press";
  EXPECT_EQ(states(next_list_row->seen), (std::vector<int>{0, 1}));
}

TEST_F(pointer_input, a_second_button_is_ignored_while_one_is_held_and_taken_right_after_a_wheel_turn) {
  input_panel* w = window_at(1, {0, 0}, {300, 300});
  input_probe* it = child_at(*w, 11, {0, 0}, {100, 100});
  ui().on_mouse_button(10, 10, 0, press);
  // The refused press and its release return false and leave no trace in the item's record below.
  EXPECT_FALSE(ui().on_mouse_button(10, 10, 2, press)) << "the left button is held";
  EXPECT_FALSE(ui().on_mouse_button(10, 10, 2, release));
  ui().on_mouse_button(10, 10, 0, release);
  ui().on_mouse_button(10, 10, 1, wheel_away);
  // A wheel turn holds no button: the right click after it, with no move
  // between, is a right click (the timeline track's menu opens at once).
  EXPECT_TRUE(ui().on_mouse_button(10, 10, 2, press)) << "the press after a wheel turn";
  ui().on_mouse_button(10, 10, 2, release);
  // A double click holds its button until its release.
  ui().on_mouse_button(10, 10, 0, double_click);
  EXPECT_FALSE(ui().on_mouse_button(10, 10, 2, press)) << "the left button of the double click is held";
  ui().on_mouse_button(10, 10, 0, release);
  std::vector<int> states;
  for (const auto& s : it->seen) states.push_back(s.state * 10 + s.button);
  // Each number is state * 10 + button: left press 0, left release 10, wheel turn 50 with the left
  // button kept, right press 2, right release 12, double click 40, and its release 10. The refused
  // right-button messages would have shown up as further 2s and 12s.
  EXPECT_EQ(states, (std::vector<int>{0, 10, 50, 2, 12, 40, 10}));
}

TEST_F(pointer_input, a_wheel_turn_climbs_from_the_item_to_the_first_parent_that_takes_it) {
  input_panel* w = window_at(1, {0, 0}, {300, 300});
  auto* inner = new input_panel(2, {20, 20}, {200, 200});
  w->add_item(inner);
  inner->set_position(20, 20);
  input_probe* list = child_at(*inner, 21, {10, 10}, {100, 100});
  // The item does not take the turn, and it has not been told to forward to its parent either. The
  // wheel climbs all the same, unlike a press, which needs that forwarding.
  list->consumes = false;
  inner->consumes = true;
  EXPECT_TRUE(ui().on_mouse_button(40, 50, 1, wheel_towards));
  ASSERT_EQ(list->seen.size(), 1u);
  ASSERT_EQ(inner->seen.size(), 1u);
  // The position is converted for each receiver: (40, 50) less the panel's corner at (20, 20).
  EXPECT_EQ(inner->seen[0].pointer_local, vector2i(20, 30));
  EXPECT_TRUE(w->seen.empty()) << "the climb ends at the first taker";
  list->consumes = true;
  EXPECT_TRUE(ui().on_mouse_button(40, 50, 1, wheel_towards));
  EXPECT_EQ(inner->seen.size(), 1u);
  EXPECT_EQ(ui().get_focus_item(), nullptr) << "the wheel does not move the focus";
}

TEST_F(pointer_input, a_wheel_turn_over_nothing_or_outside_the_open_popup_reaches_the_application) {
  keyboard.hold(true, false, false);
  input_panel* w = window_at(1, {0, 0}, {300, 300});
  input_probe* it = child_at(*w, 11, {0, 0}, {100, 100});
  EXPECT_FALSE(ui().on_mouse_button(500, 400, 1, wheel_away));
  input_panel popup(3, {400, 0}, {100, 100});
  // The pop-up covers x 400 to 500, so the next turn at (10, 10) lies over the item but outside
  // the pop-up. Being a local object, the pop-up has to be unset again before the test ends.
  ui().set_popup(&popup);
  EXPECT_FALSE(ui().on_mouse_button(10, 10, 1, wheel_away));
  ui().set_popup(nullptr);
  ASSERT_EQ(unclaimed.size(), 2u);
  // The application gets the surface size of 800 x 600 with the position. The button reads 0
  // although the turn was sent with button 1, since no button has been pressed before, and the
  // last three flags are Ctrl, Alt and Shift.
  EXPECT_EQ(unclaimed[0], mouse_event(500, 400, 800, 600, 0, 5, -999999998, "", true, false, false))
      << "Ctrl and Shift as the keyboard has them";
  EXPECT_EQ(unclaimed[1].item_id, -999999998);
  EXPECT_EQ(unclaimed[1].x, 10);
  EXPECT_TRUE(it->seen.empty()) << "an item outside the open pop-up gets no wheel turn";
}

TEST_F(pointer_input, a_press_on_empty_space_reaches_the_application) {
  keyboard.hold(false, false, true);
  window_at(1, {0, 0}, {100, 100});
  // The return value tells whether the interface took the message; false goes together with the
  // callback being called.
  EXPECT_FALSE(ui().on_mouse_button(300, 200, 0, press));
  ui().on_mouse_button(300, 200, 0, release);
  ASSERT_EQ(unclaimed.size(), 2u);
  EXPECT_EQ(unclaimed[0], mouse_event(300, 200, 800, 600, 0, 0, -999999998, "", false, false, true));
  EXPECT_EQ(unclaimed[1].state, 1);
}

TEST_F(pointer_input, while_the_interface_is_hidden_every_message_goes_to_the_application_undelivered) {
  keyboard.hold(false, true, false);
  input_panel* w = window_at(1, {0, 0}, {300, 300});
  input_probe* it = child_at(*w, 11, {0, 0}, {100, 100});
  // Switches the interface off by writing its state directly. The event posted next must still be
  // queued after the press, because a hidden interface hands the message on without delivering
  // events.
  detail::interface_state::ui_visible(ui()) = false;
  ui().post_event(event(type_button, 5));
  EXPECT_FALSE(ui().on_mouse_button(10, 10, 0, press));
  EXPECT_TRUE(it->seen.empty());
  EXPECT_TRUE(events.empty()) << "the queue waits for the next delivery";
  ASSERT_EQ(unclaimed.size(), 1u);
  EXPECT_EQ(unclaimed[0], mouse_event(10, 10, 800, 600, 0, 0, -999999998, "", false, true, false));
}

// Zoom before and after one wheel step with Alt held. The navigating flag tells whether the
// gesture is still active after the step.
struct wheel_zoom_case {
  const char* name;
  float start;
  int action;
  float zoom;
  bool navigating;
};

class wheel_zoom : public pointer_input, public ::testing::WithParamInterface<wheel_zoom_case> {};

TEST_P(wheel_zoom, alt_and_the_wheel_zoom_about_the_pointer) {
  const wheel_zoom_case& c = GetParam();
  keyboard.hold(false, true, false);
  input_panel* w = window_at(1, {0, 0}, {800, 600});
  input_probe* it = child_at(*w, 11, {0, 0}, {800, 600});
  detail::interface_state::zoom(ui()) = c.start;
  const vector2i raw(200, 150);
  const vector2i before = ui().screen_to_ui(raw);
  // The wheel turn is given in raw surface positions, while before and after are the same raw
  // point converted to interface coordinates. The coordinates are whole pixels, hence the
  // tolerance of 1 below.
  EXPECT_TRUE(ui().on_mouse_button(raw.x(), raw.y(), 1, c.action));
  EXPECT_FLOAT_EQ(ui().get_zoom(), c.zoom);
  if (c.navigating) {
    // The pan keeps the point under the pointer; a snap to 1 comes after that correction.
    const vector2i after = ui().screen_to_ui(raw);
    EXPECT_NEAR(after.x(), before.x(), 1);
    EXPECT_NEAR(after.y(), before.y(), 1);
  }
  EXPECT_TRUE(it->seen.empty());
  // A left press goes to the item only when the gesture has ended.
  keyboard.hold(false, false, false);
  ui().on_mouse_move(raw.x(), raw.y());
  ui().on_mouse_button(raw.x(), raw.y(), 0, press);
  // While the gesture is active the press is swallowed, even though Alt is already up. Only the
  // case that snaps back to 1 has ended it, so only there does the item see the press.
  EXPECT_EQ(it->seen.empty(), c.navigating);
}

// One step changes the zoom by 0.1, held between 0.5 and 4. From 1.13 a step out gives 1.03, which
// is near enough to snap to 1, while 1.2 gives 1.1 and stays there.
INSTANTIATE_TEST_SUITE_P(
    steps, wheel_zoom,
    ::testing::Values(wheel_zoom_case{"in_from_one", 1.0f, wheel_towards, 1.1f, true},
                      wheel_zoom_case{"out_from_one", 1.0f, wheel_away, 0.9f, true},
                      wheel_zoom_case{"not_beyond_four", 4.0f, wheel_towards, 4.0f, true},
                      wheel_zoom_case{"not_below_a_half", 0.5f, wheel_away, 0.5f, true},
                      wheel_zoom_case{"snaps_to_one_near_it", 1.13f, wheel_away, 1.0f, false},
                      wheel_zoom_case{"no_snap_further_out", 1.2f, wheel_away, 1.1f, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(pointer_input, alt_with_the_middle_button_zooms_and_with_the_right_button_pans) {
  input_panel* w = window_at(1, {0, 0}, {800, 600});
  input_probe* it = child_at(*w, 11, {0, 0}, {800, 600});
  input_panel popup(3, {0, 0}, {50, 50});
  ui().set_popup(&popup);
  keyboard.hold(false, true, false);
  // The press belongs to the gesture: it closes the pop-up, which is why this test need not unset
  // it, and it gives the item neither the message nor the focus.
  EXPECT_TRUE(ui().on_mouse_button(300, 200, 1, press));
  EXPECT_EQ(ui().get_popup(), nullptr) << "navigation closes the pop-up";
  EXPECT_EQ(ui().get_focus_item(), nullptr);
  ui().on_mouse_button(300, 300, -1, drag);
  // Dragging down by 100 pixels adds 0.5 to the zoom, so a pixel is worth 0.005.
  EXPECT_FLOAT_EQ(ui().get_zoom(), 1.5f);
  ui().on_mouse_button(300, 300, 1, release);
  ui().on_mouse_move(300, 300);
  EXPECT_TRUE(ui().on_mouse_button(300, 300, 2, press));
  ui().on_mouse_button(330, 280, -1, drag);
  // The pan equals the pointer's travel in raw pixels, (330 - 300, 280 - 300), and is not divided
  // by the zoom of 1.5.
  EXPECT_EQ(ui().get_pan(), vector2i(30, -20));
  ui().on_mouse_button(330, 280, 2, release);
  EXPECT_TRUE(it->seen.empty());
  keyboard.hold(false, false, false);
  ui().on_mouse_move(10, 10);
  ui().on_mouse_button(10, 10, 0, press);
  EXPECT_EQ(it->seen.size(), 1u) << "the release ended the gesture";
}

// The travel is added to both x and y between the press and the release.
struct right_click_case {
  const char* name;
  int travel;
  bool opens;
};

class right_click : public pointer_input, public ::testing::WithParamInterface<right_click_case> {};

TEST_P(right_click, opens_the_items_menu_only_without_travel) {
  const right_click_case& c = GetParam();
  input_panel* w = window_at(1, {0, 0}, {800, 600});
  input_probe* it = child_at(*w, 11, {700, 500}, {100, 100});
  it->set_string_id("clip");
  // The test keeps its own reference, so the menu can be compared with the open pop-up and read
  // after the click.
  auto menu = std::make_shared<contextual_menu>("menu", 77);
  menu->set_size(150, 120);
  it->set_contextual_menu(menu);
  ui().on_mouse_button(710, 510, 2, press);
  ui().on_mouse_button(710 + c.travel, 510 + c.travel, 2, release);
  EXPECT_EQ(ui().get_popup() == menu.get(), c.opens);
  if (!c.opens) return;
  // At (710, 510) a menu of 150 x 120 would reach to (860, 630). It is moved back to (800 - 150,
  // 600 - 120).
  EXPECT_EQ(menu->get_position(), vector2i(650, 480)) << "kept inside the surface";
  EXPECT_EQ(menu->get_caller_id(), 11);
  EXPECT_EQ(menu->get_caller_string_id(), "clip");
  // Opening the menu also reports an event that names the menu by its id and the item it was
  // opened for by both id and string id.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event_type, event_type::menu);
  EXPECT_EQ(events[0].id, 77);
  EXPECT_EQ(events[0].caller_id, 11);
  EXPECT_EQ(events[0].s_value, "clip");
  EXPECT_TRUE(detail::interface_state::menu_tracking(ui()));
  ui().set_popup(nullptr);
}

// The limit lies between 3 and 4 pixels: 3 still counts as a click, 4 as a drag.
INSTANTIATE_TEST_SUITE_P(travel, right_click,
                         ::testing::Values(right_click_case{"still", 0, true}, right_click_case{"three", 3, true},
                                           right_click_case{"four", 4, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(pointer_input, a_right_click_on_empty_space_opens_the_background_menu) {
  auto* background = new contextual_menu("background", 90);
  background->set_size(100, 100);
  // No window exists, so the click finds no item and the interface falls back on this menu. It
  // fits on the surface and therefore opens exactly at the pointer.
  detail::interface_state::background_menu(ui()) = background;
  ui().on_mouse_button(50, 60, 2, press);
  ui().on_mouse_button(50, 60, 2, release);
  EXPECT_EQ(ui().get_popup(), background);
  EXPECT_EQ(background->get_position(), vector2i(50, 60));
  ui().set_popup(nullptr);
}

TEST_F(pointer_input, alt_click_selects_the_window_and_ctrl_alt_click_the_item) {
  input_panel* w = window_at(1, {0, 0}, {300, 300});
  input_probe* it = child_at(*w, 11, {10, 10}, {100, 100});
  keyboard.hold(false, true, false);
  // The point is inside both the item and its window, so only the modifiers decide which of them
  // gets the focus.
  ui().on_mouse_button(20, 20, 0, press);
  EXPECT_EQ(ui().get_focus_item(), w);
  ui().on_mouse_button(20, 20, 0, release);
  keyboard.hold(true, true, false);
  ui().on_mouse_button(20, 20, 0, press);
  EXPECT_EQ(ui().get_focus_item(), it);
}

TEST_F(pointer_input, the_press_walk_climbs_only_through_items_that_forward_to_their_parent) {
  journal log;
  input_panel* w = window_at(1, {0, 0}, {300, 300}, &log);
  input_probe* it = child_at(*w, 11, {10, 10}, {100, 100}, &log);
  // Without this the walk would end at the item, as it does for the button in the first test.
  it->forward_to_parent(true);
  w->consumes = true;
  EXPECT_TRUE(ui().on_mouse_button(20, 20, 0, press));
  // Each journal entry is the receiver's id and what it received. The child is asked before its
  // parent.
  EXPECT_EQ(log, (journal{"11:mouse", "1:mouse"}));
  ASSERT_EQ(w->seen.size(), 1u);
  // Measured from the window's corner at (0, 0), not from the item's at (10, 10).
  EXPECT_EQ(w->seen[0].press_local, vector2i(20, 20));
  // Disabled between press and release, the item loses the release, but its window still receives
  // it.
  it->set_enabled(false);
  log.clear();
  ui().on_mouse_button(20, 20, 0, release);
  EXPECT_EQ(log, (journal{"1:mouse"})) << "a disabled item is passed over";
}

TEST_F(pointer_input, a_drag_finds_the_nearest_accepting_parent_and_drops_there) {
  journal log;
  input_panel* w = window_at(1, {0, 0}, {400, 400}, &log);
  auto* shelf = new input_panel(2, {100, 100}, {200, 200}, &log);
  w->add_item(shelf);
  shelf->set_position(100, 100);
  input_probe* slot = child_at(*shelf, 21, {10, 10}, {50, 50}, &log);
  input_probe* other = child_at(*w, 12, {0, 0}, {50, 50}, &log);
  // The slot is the one item here that accepts nothing. It covers (110, 110) to (160, 160), so the
  // later drag points lie on it and the search has to go on to the shelf.
  other->accepts = true;
  shelf->accepts = true;
  drag_data dragged;
  dragged.source_id = 5;
  ui().on_mouse_button(20, 20, 0, press);
  // Called while the button is down. From here on moves look for a drop target and no longer reach
  // the pressed item as mouse messages: 12:mouse appears in the journal only once.
  ASSERT_TRUE(ui().start_drag(dragged));
  ui().on_mouse_button(25, 25, -1, drag);
  EXPECT_EQ(ui().get_drop_target(), other);
  ui().on_mouse_button(120, 130, -1, drag);
  EXPECT_EQ(ui().get_drop_target(), shelf) << "the slot refuses, its parent accepts";
  EXPECT_EQ(shelf->drag_point, vector2i(20, 30));
  ui().on_mouse_button(125, 135, 0, release);
  EXPECT_FALSE(ui().is_dragging());
  EXPECT_EQ(ui().get_drop_target(), nullptr);
  EXPECT_EQ(shelf->drag_point, vector2i(25, 35));
  // The old target is told of the leave before the new one hears of the drag. The release does not
  // repeat the over message but goes straight to the drop, at its own position of (125, 135).
  EXPECT_EQ(log, (journal{"12:mouse", "12:over", "12:drag_leave", "2:over", "21:enter", "2:drop"}))
      << "the release also moves the hover, before the drop";
  EXPECT_TRUE(slot->seen.empty());
}

TEST_F(pointer_input, with_a_darkening_modal_open_a_click_outside_finds_nothing) {
  input_panel* w = window_at(1, {0, 0}, {800, 600});
  input_probe* it = child_at(*w, 11, {0, 0}, {100, 100});
  auto* box = new input_panel(2, {300, 200}, {200, 100});
  ui().push_modal_container(box, false);
  // Set after the push, so that the box stands at a known place whatever the push did with it.
  box->set_position(300, 200);
  detail::interface_state::dimming(ui()) = true;
  ui().on_mouse_button(10, 10, 0, press);
  EXPECT_EQ(ui().get_focus_item(), box) << "the focus cannot be cleared";
  EXPECT_TRUE(it->seen.empty());
  ASSERT_EQ(box->seen.size(), 1u) << "the box keeps the focus and is told of the press";
  // The press is outside the box, so its local position is negative: (10 - 300, 10 - 200).
  EXPECT_EQ(box->seen[0].press_local, vector2i(-290, -190));
}

TEST_F(pointer_input, search_order_pop_up_modal_bars_then_windows_by_layer) {
  input_panel* low = window_at(1, {0, 0}, {800, 600});
  input_panel* back_high = window_at(2, {0, 0}, {300, 300});
  window_at(3, {0, 0}, {200, 200});  // registered later, but on a lower layer
  // Raises the second window above the third, so the layer has to outweigh the later registration
  // at (50, 50), a point that all three windows cover.
  back_high->set_layer(2);
  auto* bar = new input_panel(4, {0, 0}, {800, 20});
  ui().set_top_bar(bar);
  item_query q;
  // The search takes no position of its own but uses the last known pointer, so every query needs
  // a move first.
  auto at = [&q](int x, int y) {
    ui().on_mouse_move(x, y);
    return ui().find_item_at_pointer(q, false);
  };
  EXPECT_EQ(at(10, 10), bar);
  EXPECT_EQ(at(50, 50), back_high);
  EXPECT_EQ(at(500, 500), low);
  auto* modal = new input_panel(5, {0, 0}, {100, 100});
  ui().push_modal_container(modal, false);
  modal->set_position(0, 0);
  // The same point (10, 10) gave the bar before and now gives the modal; the pop-up below in turn
  // comes before the modal.
  EXPECT_EQ(at(10, 10), modal);
  input_panel popup(6, {0, 0}, {50, 50});
  ui().set_popup(&popup);
  EXPECT_EQ(at(10, 10), &popup);
  ui().set_popup(nullptr);
  back_high->set_enabled(false);
  EXPECT_EQ(at(250, 250), nullptr) << "a disabled window covering the point hides what is behind it";
}

TEST_F(pointer_input, the_top_bar_gets_unzoomed_positions_while_the_view_is_zoomed) {
  auto* bar = new input_panel(4, {0, 0}, {800, 30});
  input_probe* entry = child_at(*bar, 41, {100, 0}, {80, 30});
  ui().set_top_bar(bar);
  // Zoom and pan are written directly, so no gesture is active that could swallow the press.
  detail::interface_state::zoom(ui()) = 2.0f;
  detail::interface_state::pan(ui()) = vector2i(7, 3);
  ui().on_mouse_button(130, 10, 0, press);
  ASSERT_EQ(entry->seen.size(), 1u);
  // Plain subtraction of the entry's corner, (130 - 100, 10 - 0). Neither the zoom of 2 nor the
  // pan of (7, 3) enters into it.
  EXPECT_EQ(entry->seen[0].press_local, vector2i(30, 10));
  EXPECT_EQ(entry->seen[0].pointer_local, vector2i(30, 10));
}

TEST_F(pointer_input, hovering_enters_and_leaves_items_and_skips_disabled_ones) {
  journal log;
  input_panel* w = window_at(1, {0, 0}, {300, 300});
  input_probe* a = child_at(*w, 11, {0, 0}, {100, 100}, &log);
  input_probe* b = child_at(*w, 12, {100, 0}, {100, 100}, &log);
  ui().on_mouse_move(30, 40);
  EXPECT_EQ(ui().get_hover_item(), a);
  EXPECT_EQ(a->entered_at, vector2i(30, 40));
  ui().on_mouse_move(150, 40);
  EXPECT_EQ(ui().get_hover_item(), b);
  // Disabling alone is not checked; the next move, still over the same item, finds nothing to
  // hover and sends the leave.
  b->set_enabled(false);
  ui().on_mouse_move(160, 40);
  EXPECT_EQ(ui().get_hover_item(), nullptr);
  // The leave of the old item comes before the enter of the new one, and a disabled item still
  // gets its leave, so enters and leaves stay paired.
  EXPECT_EQ(log, (journal{"11:enter", "11:leave", "12:enter", "12:leave"}))
      << "an item disabled under the pointer stops being hovered";
  EXPECT_FALSE(b->is_hovered());
}

TEST_F(pointer_input, a_move_keeps_the_state_before_it_as_the_previous_one) {
  window_at(1, {0, 0}, {300, 300});
  ui().on_mouse_button(60, 70, 0, press);
  ui().on_mouse_button(60, 70, 0, release);
  ui().on_mouse_move(100, 120);
  // A copy, which is why it has to be fetched again after the next move.
  mouse_state previous = ui().get_previous_mouse_state();
  EXPECT_EQ(previous.pointer, vector2i(60, 70));
  EXPECT_EQ(previous.state, release);
  ui().on_mouse_move(130, 145);
  previous = ui().get_previous_mouse_state();
  EXPECT_EQ(previous.pointer, vector2i(100, 120)) << "each motion is measured from the one before";
  // State 2 is that of a plain move.
  EXPECT_EQ(previous.state, 2);
  // The press happens where the pointer already is, so the previous state has the same position
  // and differs only in being a move.
  ui().on_mouse_button(130, 145, 0, press);
  EXPECT_EQ(ui().get_previous_mouse_state().pointer, vector2i(130, 145));
  EXPECT_EQ(ui().get_previous_mouse_state().state, 2);
}

// The number given to set_cursor and the shape that should result from it.
struct cursor_case {
  int cursor;
  platform::os::cursor_shape shape;
};

class item_cursor : public pointer_input, public ::testing::WithParamInterface<cursor_case> {};

TEST_P(item_cursor, shows_while_the_pointer_is_over_the_item) {
  input_panel* w = window_at(1, {0, 0}, {300, 300});
  input_probe* it = child_at(*w, 11, {0, 0}, {100, 100});
  it->set_cursor(GetParam().cursor);
  ui().on_mouse_move(10, 10);
  // Leaves the item for the window's empty part, where the arrow returns. Exactly two shapes are
  // recorded, one for each change.
  ui().on_mouse_move(200, 200);
  EXPECT_EQ(keyboard.shapes, (std::vector<platform::os::cursor_shape>{GetParam().shape,
                                                                       platform::os::cursor_shape::arrow}));
}

INSTANTIATE_TEST_SUITE_P(shapes, item_cursor,
                         ::testing::Values(cursor_case{32513, platform::os::cursor_shape::ibeam},
                                           cursor_case{32644, platform::os::cursor_shape::size_we},
                                           cursor_case{32645, platform::os::cursor_shape::size_ns}));

TEST_F(pointer_input, a_release_brings_back_a_hidden_cursor) {
  // A negative count means a hidden cursor. The press must leave it alone, so that an item can
  // keep the cursor hidden while it is dragged.
  keyboard.counter = -2;
  ui().on_mouse_button(10, 10, 0, press);
  EXPECT_EQ(keyboard.counter, -2);
  ui().on_mouse_button(10, 10, 0, release);
  // One release brings the count all the way from -2 to 0, not just one step up, and does so even
  // with no window under the pointer.
  EXPECT_EQ(keyboard.counter, 0);
}

TEST_F(pointer_input, a_release_inside_the_menu_closes_it_unless_an_entry_keeps_it) {
  input_panel* w = window_at(1, {0, 0}, {800, 600});
  input_probe* it = child_at(*w, 11, {0, 0}, {100, 100});
  auto menu = std::make_shared<contextual_menu>("menu", 77);
  menu->set_size(100, 100);
  // The menu opens at (10, 10), so the entry covers (10, 10) to (110, 30) on the surface, and the
  // clicks at (15, 15) land on it.
  input_probe* entry = child_at(*menu, 78, {0, 0}, {100, 20});
  it->set_contextual_menu(menu);
  ui().on_mouse_button(10, 10, 2, press);
  ui().on_mouse_button(10, 10, 2, release);
  ASSERT_EQ(ui().get_popup(), menu.get());
  ui().on_mouse_move(15, 15);
  // Refusing the message is how an entry keeps the menu open; once it consumes the release, the
  // menu closes and its tracking ends.
  entry->consumes = false;
  ui().on_mouse_button(15, 15, 0, press);
  ui().on_mouse_button(15, 15, 0, release);
  EXPECT_EQ(ui().get_popup(), menu.get()) << "the entry kept the release without acting";
  entry->consumes = true;
  ui().on_mouse_button(15, 15, 0, press);
  ui().on_mouse_button(15, 15, 0, release);
  EXPECT_EQ(ui().get_popup(), nullptr);
  EXPECT_FALSE(detail::interface_state::menu_tracking(ui()));
  // Two presses and two releases. The right-button release that opened the menu is not among them.
  EXPECT_EQ(entry->seen.size(), 4u);
}

TEST_F(pointer_input, a_press_outside_the_open_menu_closes_it_and_reaches_the_pressed_item) {
  input_panel* w = window_at(1, {0, 0}, {800, 600});
  input_probe* it = child_at(*w, 11, {0, 0}, {100, 100});
  input_probe* other = child_at(*w, 12, {400, 400}, {100, 100});
  auto menu = std::make_shared<contextual_menu>("menu", 77);
  menu->set_size(100, 100);
  it->set_contextual_menu(menu);
  ui().on_mouse_button(10, 10, 2, press);
  ui().on_mouse_button(10, 10, 2, release);
  ASSERT_EQ(ui().get_popup(), menu.get());
  ui().on_mouse_move(450, 450);
  // A single press does both jobs: it closes the menu and is then delivered to the item under it,
  // so no second click is needed.
  EXPECT_TRUE(ui().on_mouse_button(450, 450, 0, press));
  EXPECT_EQ(ui().get_popup(), nullptr);
  EXPECT_FALSE(detail::interface_state::menu_tracking(ui()));
  EXPECT_EQ(other->seen.size(), 1u);
}

TEST_F(pointer_input, a_message_from_another_thread_is_reported) {
  // Fetched on the test's own thread, so that the other thread does nothing but send the two
  // messages.
  oglui_interface* shared = &ui();
  oxel::test::log_capture log;
  {
    // Has to outlive the other thread's calls, so the join stands inside the same block.
    oxel::test::expect_assertions expected_assertions;
    std::thread other([shared] {
      shared->on_mouse_move(1, 1);
      shared->on_mouse_button(1, 1, 0, 0);
    });
    other.join();
  }
  // At least one report for the move and one for the button. The logged condition holds as long as
  // the stored thread id is 0, so the check only bites once a thread has been recorded.
  EXPECT_GE(log.count(ERROR, "single_thread_id_ == 0 ||"), 2);
}

}  // namespace
}  // namespace oxel::oglui
