/*
 * Exercises the plain slider through the surface's mouse and key calls, through direct calls of
 * its own handlers, and through its value editor. Most tests place a 200 pixel wide slider of
 * range 0 .. 1 at x = 10, so a pixel is worth 0.005, and then compare the value, the posted events
 * and the places where the fake input was told to put the cursor. An edit runs from opening the
 * editor over the reported text to an event that is delivered from the queue. The last tests look
 * inside the editor and are compiled when the label and popup headers exist.
 */
#include <gtest/gtest.h>

#include "oxel/gl/ui/oglui/slider.h"
#include "platform/window/virtual_keys.h"
#include "slider_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui {
namespace {

using test::slider_fixture;
using test::typed;
using test::ui;

class slider_input : public slider_fixture {
 protected:
  // A 200 x 14 slider of range 0..1 at (10, 10).
  slider* make(double value) {
    s = place(new slider("Gain", 5, value, 0.0, 1.0), {10, 10}, {200, 14});
    return s;
  }
  // Points at the slider made last. The window owns it, and after a delete the pointer is stale
  // until make() or place() fills it again.
  slider* s = nullptr;
};

// The value starts at start, is dragged 100 pixels to the right and should end at expected.
struct drag_case {
  const char* name;
  bool ctrl, shift;
  double start, expected;
};

TEST_F(slider_input, drags_by_the_range_per_width_with_fine_steps_and_unclamped_ctrl) {
  const drag_case cases[] = {
      {"plain", false, false, 0.25, 0.75},      {"plain clamps", false, false, 0.75, 1.0},
      {"shift", false, true, 0.25, 0.30},       {"shift ctrl", true, true, 0.25, 0.2505},
      {"ctrl unclamped", true, false, 0.75, 1.25},
  };
  // 100 of 200 pixels are half the range, so 0.25 becomes 0.75. Shift takes a tenth of that, 0.05,
  // and Shift with Ctrl a thousandth, 0.0005. Ctrl alone keeps the full step but lifts the clamp:
  // 0.75 + 0.5 = 1.25.
  for (const drag_case& c : cases) {
    make(c.start);
    input.hold(c.ctrl, false, c.shift);
    press(50, 15);
    drag_to(150, 15);
    EXPECT_NEAR(s->get_value(), c.expected, 1e-9) << c.name;
    release(150, 15);
    delete s;
  }
}

TEST_F(slider_input, reports_each_move_and_the_release_and_hides_the_pointer_meanwhile) {
  make(0.25);
  press(50, 15);
  EXPECT_LT(input.counter, 0) << "hidden while pressed";
  // The cursor is put back on x = 50 after each move, so the steps add up: 20 pixels give 0.25 +
  // 0.1 = 0.35, then 40 pixels counted from 50 again give 0.35 + 0.2 = 0.55.
  drag_to(70, 15);
  drag_to(90, 15);
  release(90, 15);
  EXPECT_GE(input.counter, 0);
  // Two moves and the release. b_value marks the first move of a drag, need_remote_update the end
  // of it.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_TRUE(events[0].b_value) << "the first move of a drag";
  EXPECT_FALSE(events[1].b_value);
  EXPECT_FALSE(events[0].need_remote_update);
  EXPECT_NEAR(events[0].d_value, 0.35, 1e-9);
  EXPECT_NEAR(events[1].d_value, 0.55, 1e-9) << "each move counts from the press";
  EXPECT_TRUE(events[2].need_remote_update);
  EXPECT_FALSE(events[2].b_value);
  for (const event& e : events) {
    EXPECT_EQ(e.type, type_slider);
    EXPECT_EQ(e.id, 5);
    EXPECT_EQ(e.event_type, event_type::value_changed);
    EXPECT_EQ(e.undo_event, nullptr);
  }
  // Back on the press point after each move, over the fill's end at the release.
  ASSERT_EQ(input.moves.size(), 3u);
  EXPECT_EQ(input.moves[0], vector2i(50, 15));
  EXPECT_EQ(input.moves[1], vector2i(50, 15));
  // The fill ends 0.55 * 200 = 110 pixels from the slider's left edge at x = 10.
  EXPECT_EQ(input.moves[2], vector2i(10 + 110, 15));
}

TEST_F(slider_input, a_click_without_movement_reports_once_and_leaves_the_pointer) {
  make(0.5);
  press(50, 15);
  // A drag message at the press point is no movement: it posts no event and doesn't put the cursor
  // anywhere.
  drag_to(50, 15);
  release(50, 15);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].need_remote_update);
  EXPECT_FALSE(events[0].b_value);
  EXPECT_DOUBLE_EQ(events[0].d_value, 0.5);
  EXPECT_TRUE(input.moves.empty());
}

TEST_F(slider_input, a_changed_drag_carries_undo_and_redo_when_asked) {
  make(0.25);
  s->set_undo_on_release(true);
  press(50, 15);
  drag_to(90, 15);
  release(90, 15);
  // One move and the release. The pair hangs on the release, so a whole drag can be undone in one
  // step, from 0.45 back to the 0.25 before the press.
  ASSERT_EQ(events.size(), 2u);
  ASSERT_NE(events[1].undo_event, nullptr);
  ASSERT_NE(events[1].redo_event, nullptr);
  EXPECT_DOUBLE_EQ(events[1].undo_event->d_value, 0.25);
  EXPECT_NEAR(events[1].redo_event->d_value, 0.45, 1e-9);
  EXPECT_EQ(events[1].undo_event->id, 5);
  EXPECT_EQ(events[1].redo_event->event_type, event_type::value_changed);

  events.clear();
  // The second press starts from 0.45 and ends there, so the release still reports but has no pair
  // attached.
  press(50, 15);
  release(50, 15);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].undo_event, nullptr) << "nothing changed, nothing to undo";
}

TEST_F(slider_input, ctrl_alt_press_restores_the_first_value) {
  make(0.3);
  // Moves the value away from the 0.3 given to the constructor, which is the one the press brings
  // back. The call itself adds no event to the list.
  s->set_value(0.9, false);
  input.hold(true, true, false);
  press(50, 15);
  EXPECT_DOUBLE_EQ(s->get_value(), 0.3);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].b_value);
  EXPECT_FALSE(events[0].need_remote_update);
}

TEST_F(slider_input, a_vertical_slider_grows_downwards) {
  make(0.25);
  s->set_vertical(true);
  // Turning the slider swaps its width and height, so the range now lies along 200 pixels of y.
  EXPECT_EQ(s->get_size(), vector2i(14, 200));
  press(15, 50);
  // 50 pixels down are 0.25 of the range. At the release the cursor goes to the fill's end, 0.5 *
  // 200 = 100 pixels below the top at y = 10, while x stays where the press was.
  drag_to(15, 100);
  EXPECT_NEAR(s->get_value(), 0.5, 1e-9);
  release(15, 100);
  ASSERT_FALSE(input.moves.empty());
  EXPECT_EQ(input.moves.back(), vector2i(15, 10 + 100));
}

TEST_F(slider_input, the_wheel_steps_a_twentieth_of_the_range_and_a_hundredth_with_shift) {
  make(0.5);
  mouse_state wheel;
  wheel.state = 5;
  EXPECT_FALSE(s->on_mouse(wheel)) << "the wheel is off by default";
  s->set_wheel_enabled(true);
  // 0.05 of a range of 1, so 0.5 becomes 0.55. With Shift the step is 0.01, and the vertical
  // slider turns its sign: 0.55 - 0.01 = 0.54.
  EXPECT_TRUE(s->on_mouse(wheel));
  EXPECT_NEAR(s->get_value(), 0.55, 1e-9);
  s->set_vertical(true);
  wheel.shift = true;
  s->on_mouse(wheel);
  EXPECT_NEAR(s->get_value(), 0.54, 1e-9) << "up lowers a vertical slider";
  // The other direction raises a vertical slider: 0.98 + 0.05 would be 1.03 and is held at the
  // maximum.
  wheel.state = 6;
  wheel.shift = false;
  s->set_value(0.98, false);
  s->on_mouse(wheel);
  EXPECT_DOUBLE_EQ(s->get_value(), 1.0) << "clamped";
}

TEST_F(slider_input, the_value_text_follows_label_value_and_precision) {
  make(0.5);
  EXPECT_EQ(s->get_value_text(), "Gain: 0.50");
  s->set_precision(3);
  s->set_value(0.25, false);
  EXPECT_EQ(s->get_value_text(), "Gain: 0.250");
  // Without a label the colon and the space go as well.
  s->set_label("");
  EXPECT_EQ(s->get_value_text(), "0.250");
  const event applied = [] {
    event e(type_slider, 5, 7.5);
    e.event_type = event_type::value_changed;
    return e;
  }();
  // An applied event sets the value as it stands, here 7.5 in a range of 0 .. 1, and refreshes the
  // text too.
  s->apply_event(applied);
  EXPECT_DOUBLE_EQ(s->get_value(), 7.5) << "applied values are not clamped";
  EXPECT_EQ(s->get_value_text(), "7.500");
  s->set_value(1.0 / 3.0, false);
  s->set_tooltip("More");
  // The tooltip shows the value with 8 digits, whatever the display precision of 3, and puts the
  // caller's own text last.
  EXPECT_EQ(s->get_tooltip(), "\nvalue : 0.33333333\nmin : 0\nmax : 1\nMore");
  s->set_style(6);
  EXPECT_EQ(s->get_tooltip(), "") << "scroll bars tell nothing";
}

TEST_F(slider_input, f2_or_a_double_click_opens_the_editor_of_an_editable_slider) {
  struct open_case {
    const char* name;
    bool editable, ctrl, shift;
    // Passed on as the second argument of on_key: 1 is the press that opens the editor, 2 a repeat
    // that must not.
    int phase;
    bool opens;
  };
  const open_case cases[] = {{"F2", true, false, false, 1, true},
                             {"F2 with Shift", true, false, true, 1, false},
                             {"F2 with Ctrl", true, true, false, 1, false},
                             {"repeated F2", true, false, false, 2, false},
                             {"F2 of a fixed slider", false, false, false, 1, false}};
  for (const open_case& c : cases) {
    make(0.4);
    s->set_editable(c.editable);
    input.hold(c.ctrl, false, c.shift);
    EXPECT_FALSE(s->on_key(platform::window::vk::f2, c.phase)) << "never reported as handled";
    EXPECT_EQ(s->is_editing(), c.opens) << c.name;
    delete s;
  }
  input.hold(false, false, false);
  make(0.4);
  double_click(50, 15);
  EXPECT_TRUE(s->is_editing());
  // double_click() has dropped the events of the first click, so an empty list means that opening
  // the editor posts nothing itself.
  EXPECT_TRUE(events.empty());
  delete s;
  make(0.4);
  s->set_editable(false);
  double_click(50, 15);
  EXPECT_FALSE(s->is_editing());
}

// unclamped is the edit mode under test, expected the value afterwards, and changed tells whether
// the event reports a change and carries undo and redo.
struct typed_case {
  const char* text;
  bool unclamped;
  double expected;
  bool changed;
};

// Typed values stand as typed by default (unclamped) and are held inside the
// range once the slider is told to clamp them; text that is no number changes nothing.
TEST_F(slider_input, takes_typed_values_as_typed_and_clamps_them_when_told) {
  const typed_case cases[] = {
      {"0.75", true, 0.75, true},  {" 1 ", true, 1.0, true},    {"2", true, 2.0, true},
      {"-0.1", true, -0.1, true},  {"abc", true, 0.4, false},   {"0.5x", true, 0.4, false},
      {"", true, 0.4, false},      {"nan", true, 0.4, false},   {"2", false, 1.0, true},
      {"-3", false, 0.0, true},    {"0.75", false, 0.75, true}, {"1e-1", true, 0.1, true},
      {"abc", false, 0.4, false},
  };
  // The whole text has to be a number: blanks around it are accepted, but 0.5x and nan are refused
  // and leave 0.4. Without the clamp 2 stands as typed; with it 2 becomes 1 and -3 becomes 0.
  for (const typed_case& c : cases) {
    make(0.4);
    if (!c.unclamped) s->set_unclamped_edit(false);  // the others keep the default
    s->set_undo_on_release(true);
    s->open_value_editor();
    ASSERT_TRUE(s->is_editing()) << c.text;
    s->on_value_edited(typed(c.text));
    ui().deliver_events();
    EXPECT_FALSE(s->is_editing());
    EXPECT_DOUBLE_EQ(s->get_value(), c.expected) << '"' << c.text << '"';
    // One event per edit, even for refused text, so whoever waits for the end of an edit hears of
    // it.
    ASSERT_EQ(events.size(), 1u) << c.text;
    EXPECT_TRUE(events[0].need_remote_update);
    EXPECT_EQ(events[0].b_value, c.changed) << c.text;
    EXPECT_EQ(events[0].undo_event != nullptr, c.changed) << c.text;
    if (c.changed) {
      EXPECT_DOUBLE_EQ(events[0].undo_event->d_value, 0.4);
      EXPECT_DOUBLE_EQ(events[0].redo_event->d_value, c.expected);
    }
    events.clear();
    delete s;
  }
}

TEST_F(slider_input, an_editor_that_closes_without_a_text_changes_nothing) {
  make(0.4);
  s->open_value_editor();
  event hidden;
  hidden.event_type = event_type::hide;
  // The hide report ends the edit first. The typed text that follows finds no open editor and must
  // not reach the value.
  s->on_value_edited(hidden);
  s->on_value_edited(typed("0.9"));
  ui().deliver_events();
  EXPECT_FALSE(s->is_editing());
  EXPECT_DOUBLE_EQ(s->get_value(), 0.4) << "a late report of a closed editor is ignored";
  EXPECT_TRUE(events.empty());
}

TEST_F(slider_input, a_second_editor_is_refused_while_one_is_open) {
  make(0.4);
  s->open_value_editor();
  oxel::test::log_capture log;
  // Needed before the second call, which runs into an assertion on purpose. The log is then
  // searched for the asserted condition, word for word, so rewording that condition means changing
  // this text.
  oxel::test::expect_assertions expected_assertions;
  s->open_value_editor();
  EXPECT_EQ(log.count(ERROR, "edit_enable_ == false && value_editor_w_ == 0"), 1);
  // The refused call leaves the first editor open.
  EXPECT_TRUE(s->is_editing());
}

}  // namespace
}  // namespace oxel::oglui

#if __has_include("oxel/gl/ui/oglui/label.h") && __has_include("oxel/gl/ui/oglui/popup_widget.h")
namespace oxel::oglui {
namespace {

// The text of an open editor's label.
std::string editor_text(const container& editor) { return editor.get_items().at(0)->get_label(); }

// Fills the editor with values of different precision and checks its place. A precision of -1
// gives six decimals and 0 gives a rounded whole number, so 2.6 opens as 3. The slider stands at x
// = 100 to leave room on its left, where a wide editor centred on it would begin.
TEST_F(slider_input, the_editor_opens_on_the_value_in_the_edit_precision_and_never_left_of_the_slider) {
  struct editor_case {
    int precision;
    double value;
    const char* text;
  };
  const editor_case cases[] = {{2, 1.5, "1.50"}, {-1, 1.5, "1.500000"}, {0, 2.6, "3"}, {3, -0.25, "-0.250"}};
  for (const editor_case& c : cases) {
    SCOPED_TRACE(c.text);
    s = place(new slider("Gain", 5, c.value, -10.0, 10.0), {100, 10}, {200, 14});
    s->set_edit_precision(c.precision);
    s->open_value_editor();
    ASSERT_NE(s->get_value_editor(), nullptr);
    EXPECT_EQ(editor_text(*s->get_value_editor()), c.text);
    s->on_value_edited(test::typed(c.text));
    // The editor is gone as soon as the text is reported, without waiting for the event to be
    // delivered.
    EXPECT_EQ(s->get_value_editor(), nullptr);
    delete s;
  }
  // An editor wider than the slider starts at the slider's left edge instead of centring on it.
  s = place(new slider("Gain", 5, 1.5, 0.0, 10.0), {100, 10}, {200, 14});
  // 60 decimals make the text, and with it the editor, wider than the 200 pixel slider.
  s->set_edit_precision(60);
  s->open_value_editor();
  const container& editor = *s->get_value_editor();
  ASSERT_GT(editor.get_width(), s->get_width());
  EXPECT_EQ(editor.get_position().x(), s->get_absolute_position().x());
}

TEST_F(slider_input, the_editor_opens_over_the_slider_and_hands_the_focus_back) {
  make(0.4);
  // Keys sent to the surface go to the focus item, so the slider needs the focus for F2 to reach
  // it. It is also the item the focus has to return to.
  ui().set_focus_item(s);
  ui().on_key(platform::window::vk::f2, 1);
  container* editor = s->get_value_editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(ui().get_popup(), editor);
  EXPECT_GE(editor->get_position().x(), 10) << "never left of the slider";
  ASSERT_NE(ui().get_focus_item(), nullptr);
  EXPECT_EQ(ui().get_focus_item()->get_type(), type_label);
  // The focus is on the editor's label by now, so key 13 ends the edit from there.
  ui().on_key(13, 1);
  EXPECT_FALSE(s->is_editing());
  EXPECT_EQ(s->get_value_editor(), nullptr);
  EXPECT_EQ(ui().get_popup(), nullptr);
  EXPECT_EQ(ui().get_focus_item(), s) << "the focus comes back";
}

}  // namespace
}  // namespace oxel::oglui
#endif
