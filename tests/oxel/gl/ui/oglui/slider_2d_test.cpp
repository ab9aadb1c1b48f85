/*
 * Drives a two-dimensional slider with simulated pointer, modifier keys and typed text, then
 * checks its value and the events it sends. make places a slider with id 8 at a fixed spot, so
 * pixel distances convert directly into value steps. The fixture's events list collects what was
 * sent; the table-driven tests clear it and delete the slider after each case, because their event
 * counts assume an empty list.
 */
#include <gtest/gtest.h>

#include "oxel/gl/ui/oglui/slider_2d.h"
#include "slider_test_support.h"

namespace oxel::oglui {
namespace {

using test::slider_fixture;
using test::typed;
using test::ui;

class slider_2d_test : public slider_fixture {
 protected:
  // A 120 x 40 field of ranges 0..1 at (10, 10).
  slider_2d* make(vector2d value) {
    // s is overwritten without deleting the slider it pointed to, so a test that calls make in a
    // loop deletes s itself.
    s = place(new slider_2d("Pos", 8, value, {0.0, 0.0}, {1.0, 1.0}), {10, 10}, {120, 40});
    return s;
  }
  slider_2d* s = nullptr;
};

// to is where the pointer ends, not how far it moves: the distance is to minus the press at (50,
// 30). expected is the final value, not the change.
struct drag_2d_case {
  const char* name;
  vector2i to;
  bool ctrl, shift, y_inverted;
  vector2d start, expected;
};

TEST_F(slider_2d_test, drags_up_to_raise_y_with_fine_steps_and_a_common_ctrl_step) {
  // Pressed at (50, 30).
  const drag_2d_case cases[] = {
      {"up 10", {50, 20}, false, false, false, {0.5, 0.5}, {0.5, 0.75}},
      {"up 10 inverted", {50, 20}, false, false, true, {0.5, 0.5}, {0.5, 0.25}},
      {"right 12 shift", {62, 30}, false, true, false, {0.5, 0.5}, {0.51, 0.5}},
      {"ctrl both by the larger", {60, 25}, true, false, false, {0.2, 0.2}, {0.325, 0.325}},
      {"ctrl cut at the top", {60, 25}, true, false, false, {0.5, 0.95}, {0.55, 1.0}},
      {"clamped", {200, 30}, false, false, false, {0.5, 0.5}, {1.0, 0.5}},
  };
  for (const drag_2d_case& c : cases) {
    make(c.start);
    s->set_y_inverted(c.y_inverted);
    input.hold(c.ctrl, false, c.shift);
    press(50, 30);
    drag_to(c.to.x(), c.to.y());
    EXPECT_NEAR(s->get_value().x(), c.expected.x(), 1e-9) << c.name;
    EXPECT_NEAR(s->get_value().y(), c.expected.y(), 1e-9) << c.name;
    release(c.to.x(), c.to.y());
    // A whole drag leaves two events: the first has b_value set, the second carries the final x in
    // a_data and y in b_data.
    ASSERT_EQ(events.size(), 2u) << c.name;
    EXPECT_EQ(events[0].type, type_slider_2d);
    EXPECT_TRUE(events[0].b_value);
    EXPECT_NEAR(events[1].a_data, c.expected.x(), 1e-9);
    EXPECT_NEAR(events[1].b_data, c.expected.y(), 1e-9);
    EXPECT_TRUE(events[1].need_remote_update);
    EXPECT_EQ(input.moves.back(), vector2i(50, 30)) << "the pointer stays at the press";
    events.clear();
    delete s;
  }
}

TEST_F(slider_2d_test, ctrl_alt_press_restores_the_first_value_and_texts_follow) {
  make({0.25, 0.5});
  EXPECT_EQ(s->get_label_text(), "Pos : ");
  EXPECT_EQ(s->get_value_text(), "0.25 0.50");
  s->set_value({3.0, -1.0}, false);
  // set_value holds each component inside its own range: 3.0 becomes 1.0 and -1.0 becomes 0.0.
  EXPECT_EQ(s->get_value(), vector2d(1.0, 0.0));
  input.hold(true, true, false);
  press(50, 30);
  // The press restores the pair given to the constructor, not the one set_value stored. The single
  // event below also shows that set_value with false sent none.
  EXPECT_EQ(s->get_value(), vector2d(0.25, 0.5));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].b_value);
}

// unclamped true leaves the slider at its default; false switches the clamping on. Every case
// starts from (0.1, 0.4), so those numbers in expected mark a component that was kept.
struct typed_pair_case {
  const char* text;
  bool unclamped;
  vector2d expected;
};

// As the one-dimensional slider: pairs stand as typed by default and are held
// inside the ranges, component by component, once told to clamp.
TEST_F(slider_2d_test, takes_typed_pairs_as_typed_and_clamps_them_when_told) {
  const typed_pair_case cases[] = {
      {"0.5 0.25", true, {0.5, 0.25}}, {" 0.75 ", true, {0.75, 0.4}}, {"2 3", true, {2.0, 3.0}},
      {"-1 0.5", true, {-1.0, 0.5}},   {"0.5 x", true, {0.5, 0.4}},   {"", true, {0.1, 0.4}},
      {"2 3", false, {1.0, 1.0}},      {"-1 0.5", false, {0.0, 0.5}}, {"0.5 x", false, {0.5, 0.4}},
      // One number is x alone; a third number is not read; each unreadable part keeps its component.
      {"0.7", true, {0.7, 0.4}},       {"0.2 0.3 0.9", true, {0.2, 0.3}}, {"x 0.6", true, {0.1, 0.6}},
      {"x y", true, {0.1, 0.4}},
  };
  for (const typed_pair_case& c : cases) {
    make({0.1, 0.4});
    if (!c.unclamped) s->set_unclamped_edit(false);  // the others keep the default
    s->set_undo_on_release(true);
    s->open_value_editor();
    s->on_value_edited(typed(c.text));
    ui().deliver_events();
    EXPECT_EQ(s->get_value(), c.expected) << '"' << c.text << '"';
    ASSERT_EQ(events.size(), 1u);
    // Text that changes nothing, such as "" or "x y", still sends its one event, but without an
    // undo_event.
    const bool changed = c.expected != vector2d(0.1, 0.4);
    EXPECT_EQ(events[0].undo_event != nullptr, changed) << c.text;
    if (changed) {
      // The undo event holds the old pair and the redo event the new one; one component of each is
      // enough to tell them apart.
      EXPECT_EQ(events[0].undo_event->a_data, 0.1);
      EXPECT_EQ(events[0].redo_event->b_data, c.expected.y());
    }
    events.clear();
    delete s;
  }
}

TEST_F(slider_2d_test, the_editor_writes_a_component_that_is_not_a_number_as_0) {
  make({0.1, 0.4});
  // Typed text is one way to a value, a replayed event another: it carries the slider's id 8 and
  // brings in a NaN x and a y of 3.0, beyond the range. The editor then writes the NaN as 0.000000
  // but shows the 3.0 as it stands.
  event replay;
  replay.id = 8;
  replay.event_type = event_type::value_changed;
  replay.a_data = std::nan("");
  replay.b_data = 3.0;
  s->apply_event(replay);
  s->open_value_editor();
  ASSERT_NE(s->get_value_editor(), nullptr);
  EXPECT_EQ(s->get_value_editor()->get_items().at(0)->get_label(), "0.000000 3.000000");
  s->on_value_edited(typed("0.5 0.5"));
  // Typing a full pair replaces both components, so the NaN does not linger in the value.
  EXPECT_EQ(s->get_value(), vector2d(0.5, 0.5));
}

}  // namespace
}  // namespace oxel::oglui
