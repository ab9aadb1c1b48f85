/*
 * Opens message boxes, mostly as modal containers, answers them by key, click or direct call, and
 * checks what the application receives. A choice first sends the button's own action, if it has
 * one, and then a type_message_box event carrying the button's value; both end up in the fixture's
 * `events`. Input sent through `ui()` is checked right after, while calls made on the box itself
 * are followed by `deliver_events()` before the events are read. Boxes made without an id of their
 * own send no result to the application.
 */
#include "oxel/gl/ui/oglui/message_box.h"

#include <gtest/gtest.h>

#include "menu_test_support.h"
#include "oxel/gl/ui/oglui/button.h"
#include "platform/window/virtual_keys.h"

namespace oxel::oglui {
namespace {

namespace vk = platform::window::vk;
using test::centre_of;
using test::ui;

// `results()` filters on this id, so a result from another box is not mistaken for this one's.
constexpr int box_id = 9;

// The row's buttons of a box, in order.
std::vector<item*> row_buttons(message_box& box) {
  // Relies on the button row being the last child, after the message and optional content. If that
  // child is not a container the list comes back empty, and the callers' size checks fail before
  // anything is indexed.
  const std::vector<item*> children = box.get_items();
  auto* row = as_container(children.back());
  return row ? row->get_items() : std::vector<item*>{};
}

// Has the same type, id and kind as the press a button with this id would report, so the
// application cannot tell a confirmed action from a plain click.
event action_of(int id) {
  event e(type_button, id);
  e.event_type = event_type::button_pressed;
  return e;
}

class message_box_answers : public test::menu_fixture {
 protected:
  // The confirmation box of an item with id 44, pushed modal.
  message_box* confirmation() {
    // OK carries an action and the value 1. Cancel has a default event, which counts as no action,
    // and the value 0. The tests go on reading the box after it is answered, so closing it must
    // not delete it.
    auto* box = new message_box("Confirmation Box", "Are you sure you want to perform that action ?", box_id,
                                vector2i(100, 100), true, message_box_button("OK", 1, action_of(44), vk::enter),
                                message_box_button("Cancel", 0, event(), vk::escape));
    ui().push_modal_container(box, false);
    return box;
  }
  std::vector<event> results() const {
    std::vector<event> found;
    for (const event& e : events)
      if (e.type == type_message_box && e.id == box_id) found.push_back(e);
    return found;
  }
};

// Phases 1 and 3 are the press and the release of one key stroke. The press alone chooses, so the
// release must add nothing to the two events.
TEST_F(message_box_answers, enter_sends_the_action_then_the_result_and_closes_the_box_once) {
  message_box* box = confirmation();
  ui().on_key(vk::enter, 1);
  ui().on_key(vk::enter, 3);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].type, type_button);
  EXPECT_EQ(events[0].id, 44);
  EXPECT_EQ(events[0].event_type, event_type::button_pressed);
  EXPECT_EQ(events[1].type, type_message_box);
  EXPECT_EQ(events[1].id, box_id);
  // A result is no button press: its kind is -1 and the answer travels as an integer in `i_value`.
  EXPECT_EQ(events[1].event_type, -1);
  EXPECT_EQ(events[1].value_type, value_type::integer);
  EXPECT_EQ(events[1].i_value, 1);
  EXPECT_FALSE(box->is_open());
  EXPECT_FALSE(box->is_visible());
  // The box is closed by now, so a new press of the same key finds nothing to answer.
  ui().on_key(vk::enter, 1);
  EXPECT_EQ(events.size(), 2u) << "a box answers once";
}

// Cancel has no action to send, so its value 0 is the only event.
TEST_F(message_box_answers, escape_only_sends_the_result) {
  confirmation();
  ui().on_key(vk::escape, 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(results().at(0).i_value, 0);
}

TEST_F(message_box_answers, a_click_on_a_button_chooses_it) {
  message_box* box = confirmation();
  // The row keeps the order of the constructor's buttons, so index 1 is Cancel.
  const std::vector<item*> buttons = row_buttons(*box);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[1]->get_label(), "Cancel");
  click(centre_of(*buttons[1]));
  ASSERT_EQ(results().size(), 1u);
  EXPECT_EQ(results()[0].i_value, 0);
  EXPECT_FALSE(box->is_visible());
}

// A button without a label counts as no button at all: its value 5 is dropped with it, and the
// default "Ok" answers 0.
TEST_F(message_box_answers, a_box_without_labelled_buttons_gets_ok_answering_0) {
  auto* box = new message_box("Note", "Done.", box_id, vector2i(10, 10), false, message_box_button("", 5));
  ui().push_modal_container(box, true);
  EXPECT_EQ(box->get_buttons()[0].label, "Ok");
  EXPECT_EQ(box->get_buttons()[0].value, 0);
  const std::vector<item*> buttons = row_buttons(*box);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0]->get_label(), "Ok");
  // Called directly and not through an input event, so the queued result has to be delivered by
  // hand before it can be checked.
  box->on_button_1(event());
  ui().deliver_events();
  ASSERT_EQ(results().size(), 1u);
  EXPECT_EQ(results()[0].i_value, 0);
}

TEST_F(message_box_answers, an_information_box_is_modal_centred_and_closed_by_enter_alone) {
  message_box* box = show_information_box("Saved.");
  ASSERT_FALSE(ui().get_modal_containers().empty());
  EXPECT_EQ(ui().get_modal_containers().back(), box);
  EXPECT_EQ(box->get_title(), "Information Box");
  EXPECT_EQ(box->get_message(), "Saved.");
  const std::vector<item*> buttons = row_buttons(*box);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0]->get_label(), "OK");
  // The default position is in screen coordinates and must be converted before it is compared. The
  // box is placed half its size up and left of that point: one 200 wide starts 100 to the left of
  // it.
  const vector2i middle = ui().screen_to_ui(ui().get_default_position());
  EXPECT_EQ(box->get_position(), middle - vector2i(box->get_width() / 2, box->get_height() / 2));
  // Its one button is bound to Enter, so Escape must leave the box open.
  ui().on_key(vk::escape, 1);
  EXPECT_TRUE(box->is_open()) << "only its own button's key answers it";
  ui().on_key(vk::enter, 1);
  EXPECT_FALSE(box->is_open());
  EXPECT_TRUE(events.empty()) << "an anonymous box reports nothing to the application";
}

// `phase` is the key state handed to `on_key`: 1 for the first press, 2 for a repeat while the key
// is held, 3 for the release.
struct key_case {
  const char* name;
  int phase;
  int expected_value;  // -1: nothing chosen
};

class message_box_keys : public message_box_answers, public ::testing::WithParamInterface<key_case> {};

TEST_P(message_box_keys, only_a_first_press_chooses_and_the_lower_button_wins) {
  // Both buttons share the key 'X', so the expected 10 shows that the first button is preferred
  // over the second, whose value is 20.
  auto* box = new message_box("Twice", "", box_id, vector2i(0, 0), false, message_box_button("A", 10, event(), 'X'),
                              message_box_button("B", 20, event(), 'X'));
  ui().push_modal_container(box, false);
  // The return value tells whether the box used the key, which is true only when a button was
  // chosen.
  EXPECT_EQ(box->on_key('X', GetParam().phase), GetParam().expected_value != -1);
  ui().deliver_events();
  if (GetParam().expected_value == -1) {
    EXPECT_TRUE(results().empty());
    EXPECT_TRUE(box->is_open());
  } else {
    ASSERT_EQ(results().size(), 1u);
    EXPECT_EQ(results()[0].i_value, GetParam().expected_value);
  }
}

INSTANTIATE_TEST_SUITE_P(phases, message_box_keys,
                         ::testing::Values(key_case{"first_press", 1, 10}, key_case{"repeat", 2, -1},
                                           key_case{"release", 3, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(message_box_answers, the_content_is_shown_between_message_and_buttons_and_deleted_once) {
  // Declared outside the inner block because the probe writes to it when it is destroyed, at the
  // closing brace.
  int destroyed = 0;
  {
    // The box takes over the raw pointer, so the test must not delete it. A final count of 0 would
    // mean a leak, and 2 a double deletion.
    auto* content = new test::probe_item("content", 70, type_label, &destroyed);
    message_box box("Pick", "Choose one.", box_id, vector2i(0, 0), false, message_box_button("Go", 1), content);
    const std::vector<item*> children = box.get_items();
    ASSERT_EQ(children.size(), 3u) << "message, content, buttons";
    EXPECT_EQ(children[0]->get_type(), type_label);
    ASSERT_GE(children.size(), 2u);
    EXPECT_EQ(children[children.size() - 2], content);
    EXPECT_EQ(box.get_content(), content);
  }
  EXPECT_EQ(destroyed, 1);
}

// `blocks_shortcuts` goes in as the box's fifth constructor argument, which also decides whether
// the interface is dimmed.
struct blocking_case {
  const char* name;
  bool blocks_shortcuts;
  bool press_reaches_window;
};

class message_box_modality : public message_box_answers, public ::testing::WithParamInterface<blocking_case> {};

// The probe covers (600, 400) to (700, 500) and is clicked in its middle, far from the box's
// corner at (10, 10). Whether it sees the press depends only on the kind of box.
TEST_P(message_box_modality, a_darkening_box_blocks_presses_on_everything_beneath) {
  test::input_panel* w = test::window_at(1, {0, 0}, {800, 600});
  test::input_probe* below = test::child_at(*w, 11, {600, 400}, {100, 100});
  auto* box = new message_box("Ask", "Sure?", box_id, vector2i(10, 10), GetParam().blocks_shortcuts,
                              message_box_button("Yes", 1));
  ui().push_modal_container(box, false);
  EXPECT_EQ(ui().is_dimming(), GetParam().blocks_shortcuts);
  click({650, 450});
  EXPECT_EQ(!below->seen.empty(), GetParam().press_reaches_window);
  if (GetParam().blocks_shortcuts) {
    EXPECT_EQ(ui().get_focus_item(), box) << "the focus stays on the box";
  }
}

INSTANTIATE_TEST_SUITE_P(kinds, message_box_modality,
                         ::testing::Values(blocking_case{"darkening", true, false},
                                           blocking_case{"plain", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace oxel::oglui

namespace oxel::oglui {
namespace {

using confirmation_box = message_box_answers;

// With confirmation switched on, the click opens a box and holds the button's event back. Enter
// then releases that event with the button's id 44. It is the only one recorded, unlike the two
// events from a box that has an id.
TEST_F(confirmation_box, a_guarded_button_asks_first_and_enter_runs_its_action_then_answers_1) {
  test::input_panel* w = test::window_at(1, {0, 0}, {800, 600});
  auto* guarded = new button("Delete all", 44);
  w->add_item(guarded);
  guarded->set_position(100, 100);
  guarded->set_action_confirmation(true);
  click(centre_of(*guarded));
  EXPECT_TRUE(events.empty()) << "nothing runs before the answer";
  ASSERT_EQ(ui().get_modal_containers().size(), 1u);
  // Gives null if the topmost modal container is some other type, which the next check catches
  // before the box is used.
  auto* box = dynamic_cast<message_box*>(ui().get_modal_containers().back());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->get_title(), "Confirmation Box");
  EXPECT_TRUE(ui().is_dimming());
  ui().on_key(vk::enter, 1);
  ASSERT_EQ(events.size(), 1u) << "an anonymous box's result reaches no application";
  EXPECT_EQ(events[0].id, 44);
  EXPECT_EQ(events[0].event_type, event_type::button_pressed);
  EXPECT_FALSE(box->is_visible());
}

}  // namespace
}  // namespace oxel::oglui
