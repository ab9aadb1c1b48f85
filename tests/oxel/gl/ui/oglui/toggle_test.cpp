/*
 * Checks how toggles and check boxes react to input, which events they post and how they choose
 * their size. Tests on toggle_input send pointer and key input through ui() to items in a window,
 * then compare the items' state with the events the fixture recorded. Tests on toggle_model build
 * items on the stack and call them directly, without a window. The event count is asserted before
 * an event is indexed, and the list is cleared where a test needs a fresh count.
 */
#include <gtest/gtest.h>

#include "oxel/gl/ui/oglui/label.h"

#include <string>
#include <vector>

#include "input_test_support.h"
#include "pointer_test_support.h"
#include "oxel/gl/ui/oglui/check_box.h"
#include "oxel/gl/ui/oglui/skin_texture.h"
#include "oxel/gl/ui/oglui/toggle.h"

namespace oxel::oglui {
namespace {

using test::double_click;
using test::drag;
using test::event_recording_fixture;
using test::fake_input;
using test::input_panel;
using test::oglui_fixture;
using test::press;
using test::release;
using test::ui;
using test::window_at;

constexpr int icon_style = 23;

// Fills the picture with opaque white, four bytes a pixel, so 16 x 16 takes 1024 bytes. The tests
// here depend on its size, not its look.
void give_skin_picture(int style, int state, int width, int height) {
  ui().get_skin().set_texture(
      make_picture_skin_texture(picture<4>(width, height, std::vector<std::uint8_t>(width * height * 4, 255))),
      style, state, 0);
}

// A toggle 100 x 20 at (50, 40) and a check box 100 x 20 at (50, 100) in a window at the origin.
class toggle_input : public event_recording_fixture {
 protected:
  // Positions are relative to the window; with the window at the origin they equal the screen
  // coordinates sent to ui(). The toggle spans x 50 to 150 and y 40 to 60, and the check box lies
  // exactly 60 lower.
  void SetUp() override {
    event_recording_fixture::SetUp();
    window = window_at(1, {0, 0}, {300, 300});
    target = new toggle("Mute", 7, false);
    window->add_item(target);
    target->set_position(50, 40);
    target->set_size(100, 20);
    box = new check_box("Loop", 8, false);
    window->add_item(box);
    box->set_position(50, 100);
    box->set_size(100, 20);
  }
  // Sends no pointer move first. That matters for the icon, which an off toggle shows only once a
  // move has made it hovered.
  void click(int x, int y) {
    ui().on_mouse_button(x, y, 0, press);
    ui().on_mouse_button(x, y, 0, release);
  }

  fake_input keyboard;
  // Set anew in SetUp for each test, since GoogleTest builds a fresh fixture every time. The items
  // are handed to the window and the tests do not delete them.
  input_panel* window = nullptr;
  toggle* target = nullptr;
  check_box* box = nullptr;
};

TEST_F(toggle_input, a_click_flips_the_state_and_posts_it_once) {
  click(60, 50);
  EXPECT_TRUE(target->get_value());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, type_toggle);
  EXPECT_EQ(events[0].id, 7);
  EXPECT_EQ(events[0].event_type, event_type::value_changed);
  EXPECT_TRUE(events[0].b_value);
  EXPECT_FALSE(events[0].undo_event) << "no undo unless asked for";
  click(60, 50);
  EXPECT_FALSE(target->get_value());
  ASSERT_EQ(events.size(), 2u);
  EXPECT_FALSE(events[1].b_value);
}

TEST_F(toggle_input, action_on_press_changes_on_the_press_and_the_release_does_nothing) {
  target->set_action_on_mouse_down(true);
  ui().on_mouse_button(60, 50, 0, press);
  EXPECT_TRUE(target->get_value());
  EXPECT_EQ(events.size(), 1u);
  ui().on_mouse_button(60, 50, 0, release);
  EXPECT_TRUE(target->get_value());
  EXPECT_EQ(events.size(), 1u);
}

// Coordinates are for the toggle; the test adds an offset to y to reuse the same path on the check
// box.
struct path_case {
  const char* name;
  std::vector<vector2i> drags;
  vector2i release_at;
  bool changes;
};

void PrintTo(const path_case& c, std::ostream* os) { *os << c.name; }

class toggle_paths : public toggle_input, public ::testing::WithParamInterface<path_case> {};

// Runs each path twice, at y + 0 for the toggle and y + 60 for the check box, for example pressing
// at 50 and then at 110.
TEST_P(toggle_paths, toggle_and_check_box_change_only_on_a_release_inside) {
  const path_case& c = GetParam();
  for (const int offset : {0, 60}) {
    SCOPED_TRACE(offset == 0 ? "toggle" : "check box");
    // Cleared each round so the count belongs to one item. After the loop the list holds only the
    // check box's event, which the type check at the end relies on.
    events.clear();
    ui().on_mouse_button(60, 50 + offset, 0, press);
    for (const vector2i& at : c.drags) ui().on_mouse_button(at.x(), at.y() + offset, -1, drag);
    ui().on_mouse_button(c.release_at.x(), c.release_at.y() + offset, 0, release);
    EXPECT_EQ(events.size(), c.changes ? 1u : 0u);
  }
  EXPECT_EQ(target->get_value(), c.changes);
  EXPECT_EQ(box->get_value(), c.changes);
  if (c.changes) {
    EXPECT_EQ(events.back().type, type_check_box);
  }
}

// The last path ends on (150, 60), which is (50 + 100, 40 + 20): the far corner itself counts as
// inside.
INSTANTIATE_TEST_SUITE_P(toggle, toggle_paths,
                         ::testing::Values(path_case{"inside", {}, {70, 55}, true},
                                           path_case{"dragged_out", {{200, 50}}, {200, 50}, false},
                                           path_case{"out_and_back_in", {{200, 50}, {150, 60}}, {150, 60}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// For a 16 x 16 icon on a 100 x 20 toggle the area starts at 100 - 16 - 4 = 80 and 10 - 8 = 2,
// with both bounds excluded.
TEST_F(toggle_input, the_icon_is_a_button_of_its_own_that_leaves_the_state_alone) {
  give_skin_picture(icon_style, skin_state_free, 16, 16);
  target->set_icon(true, icon_style);
  EXPECT_EQ(target->get_icon_size(), vector2i(16, 16));
  // Local icon area: 80 < x < 96 and 2 < y < 18. The icon of an off toggle
  // shows under the pointer only: a click that came without a move is a
  // click on the toggle.
  click(50 + 88, 40 + 10);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event_type, event_type::value_changed);
  target->set_value(false);
  events.clear();
  // The move makes the toggle hovered, which brings up the icon, so the same click now posts
  // button_pressed and leaves the value alone.
  ui().on_mouse_move(50 + 88, 40 + 10);
  click(50 + 88, 40 + 10);
  EXPECT_FALSE(target->get_value());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event_type, event_type::button_pressed);
  EXPECT_EQ(events[0].id, 7);
  EXPECT_FALSE(events[0].b_value) << "the current state";

  // An on toggle shows its icon without hover. Setting the value from code posts nothing: the
  // count is still 1 after the release below.
  target->set_value(true);
  ui().on_mouse_button(50 + 88, 40 + 10, 0, press);
  // Local x 60 is still on the toggle but off the icon. A press that began on the icon does not
  // turn into a click on the toggle.
  ui().on_mouse_button(50 + 60, 40 + 10, -1, drag);
  ui().on_mouse_button(50 + 60, 40 + 10, 0, release);
  EXPECT_EQ(events.size(), 1u) << "a release beside the icon does nothing at all";
  EXPECT_TRUE(target->get_value());

  // Local x 80 equals the excluded left bound, so this click reaches the toggle and flips it.
  click(50 + 80, 40 + 10);
  ASSERT_EQ(events.size(), 2u) << "the area's left bound is not the icon";
  EXPECT_EQ(events[1].event_type, event_type::value_changed);
}

TEST_F(toggle_input, the_pointer_over_the_icon_marks_it_hovered_and_leaving_clears_both) {
  give_skin_picture(icon_style, skin_state_free, 16, 16);
  target->set_icon(true, icon_style);
  ui().on_mouse_move(50 + 60, 40 + 10);
  EXPECT_TRUE(target->is_hovered());
  EXPECT_FALSE(target->is_icon_hovered());
  ui().on_mouse_move(500, 500);
  // A single move from outside the window straight onto local x 90 must mark both the toggle and
  // its icon.
  ui().on_mouse_move(50 + 90, 40 + 10);
  EXPECT_TRUE(target->is_icon_hovered());
  ui().on_mouse_move(500, 500);
  EXPECT_FALSE(target->is_hovered());
  EXPECT_FALSE(target->is_icon_hovered());
  EXPECT_TRUE(keyboard.shapes.empty()) << "the toggle installs no cursor";
}

// The first release flips the value; the double_click press and its release must not flip it back.
TEST_F(toggle_input, a_double_click_changes_the_state_once) {
  ui().on_mouse_button(60, 50, 0, press);
  ui().on_mouse_button(60, 50, 0, release);
  ui().on_mouse_button(60, 50, 0, double_click);
  ui().on_mouse_button(60, 50, 0, release);
  EXPECT_TRUE(target->get_value());
  EXPECT_EQ(events.size(), 1u);
}

// A false return tells the caller that no item took the button. The two heights hit the toggle and
// the check box.
TEST_F(toggle_input, a_right_click_is_not_taken_and_changes_nothing) {
  for (const int y : {50, 110}) {
    EXPECT_FALSE(ui().on_mouse_button(60, y, 2, press)) << y;
    EXPECT_FALSE(ui().on_mouse_button(60, y, 2, release)) << y;
  }
  EXPECT_FALSE(target->get_value());
  EXPECT_FALSE(box->get_value());
  EXPECT_TRUE(events.empty());
}

class toggle_model : public oglui_fixture {};

// With these undo options the posted events carry both an undo and a redo event. The value went
// from false to true, so undo holds false and redo holds true.
TEST_F(toggle_model, value_undo_carries_the_way_back_and_rename_undo_the_old_text) {
  std::vector<event> events;
  ui().set_event_callback([&events](event& e) {
    events.push_back(e);
    return true;
  });
  toggle t("Old", 3, false);
  t.set_undo_options(bit_field<std::uint32_t>(3));
  // Changing the value and posting it are separate steps, and so are set_label and post_rename.
  // deliver_events then runs before the list is read.
  t.toggle_value();
  t.post_value_changed();
  t.set_label("New");
  t.post_rename();
  ui().deliver_events();
  ASSERT_EQ(events.size(), 2u);
  ASSERT_TRUE(events[0].undo_event && events[0].redo_event);
  EXPECT_FALSE(events[0].undo_event->b_value);
  EXPECT_TRUE(events[0].redo_event->b_value);
  EXPECT_EQ(events[1].event_type, event_type::rename);
  EXPECT_EQ(events[1].s_value, "New");
  ASSERT_TRUE(events[1].undo_event && events[1].redo_event);
  EXPECT_EQ(events[1].redo_event->s_value, "New");
}

// An event is matched by id. The type is not compared: the check box accepts a type_toggle event
// once its id is 4.
TEST_F(toggle_model, events_of_the_id_set_value_and_label_and_others_change_nothing) {
  toggle t("Old", 3, false);
  check_box c("Box", 4, false);
  event on(type_toggle, 3, true);
  on.event_type = event_type::value_changed;
  t.apply_event(on);
  EXPECT_TRUE(t.get_value());
  event renamed(type_toggle, 3);
  renamed.event_type = event_type::rename;
  renamed.s_value = "New";
  t.apply_event(renamed);
  EXPECT_EQ(t.get_label(), "New");
  on.id = 9;
  c.apply_event(on);
  EXPECT_FALSE(c.get_value()) << "another id";
  on.id = 4;
  c.apply_event(on);
  EXPECT_TRUE(c.get_value());
}

TEST_F(toggle_model, auto_sized_toggle_makes_room_for_picture_and_icon_and_elides_around_them) {
  give_skin_picture(icon_style, skin_state_free, 16, 12);
  toggle t("Channel one", 3, false);
  const int text = t.get_label_size().x();
  ASSERT_GT(text, 0) << "no sans-serif face on this system";
  t.set_size(300, 20);
  t.set_icon(true, icon_style);
  t.set_auto_size(true);
  // Text, 8 for its margins, 16 for the icon and 4 beside it: a label 70 wide gives 98.
  EXPECT_EQ(t.get_width(), text + 8 + 16 + 4);
  EXPECT_EQ(t.get_displayed_label(), "Channel one");
  // This width would hold the text alone. With the icon's 20 taken from it, the label has to be
  // cut and ends in dots.
  t.set_size(text + 8, 20);
  EXPECT_NE(t.get_displayed_label(), "Channel one") << "the icon's room is taken from the text";
  EXPECT_EQ(t.get_displayed_label().substr(t.get_displayed_label().size() - 3), "...");
}

TEST_F(toggle_model, auto_sized_check_box_is_its_text_and_a_square_wide) {
  check_box c("Loop playback", 4, false);
  const int text = c.get_label_size().x();
  ASSERT_GT(text, 0) << "no sans-serif face on this system";
  // The height must be set before the automatic width, because the square beside the text is as
  // wide as the box is high.
  c.set_size(200, 20);
  c.set_auto_size(true);
  // Text, the 20-wide square and 4 more: a label 90 wide gives 114, and at 113 the text is already
  // cut.
  EXPECT_EQ(c.get_width(), text + 20 + 4);
  EXPECT_EQ(c.get_height(), 20) << "the height is left alone";
  EXPECT_EQ(c.get_displayed_label(), "Loop playback") << "the automatic width fits the whole text";
  c.set_size(text + 20 + 3, 20);
  EXPECT_NE(c.get_displayed_label(), "Loop playback") << "one pixel less does not";
}

TEST_F(toggle_model, flat_and_skinned_styles_choose_their_size) {
  // Must be registered before style 115 is set, as the toggle takes its size from this picture.
  // The unequal sides would reveal swapped width and height.
  give_skin_picture(115, skin_state_free, 14, 13);
  toggle t("t", 3, false);
  t.set_size(80, 20);
  // None of these styles touches the size or the stretchable flag, so 80 x 20 survives the whole
  // loop.
  for (const int style : {7, 15, 16, 18, 46, 57, 78, 124, 125, 152}) {
    t.set_style(style);
    EXPECT_TRUE(t.stretchable_flag()) << style;
    EXPECT_EQ(t.get_size(), vector2i(80, 20)) << style;
  }
  t.set_style(115);
  EXPECT_FALSE(t.stretchable_flag());
  EXPECT_EQ(t.get_size(), vector2i(14, 13));
}

TEST_F(toggle_input, f2_opens_the_editor_once_and_its_commit_renames_with_the_old_text) {
  target->set_editable(true);
  ui().set_focus_item(target);
  // The key opens the editor even though on_key returns false, so the return value does not tell
  // whether it did.
  EXPECT_FALSE(target->on_key(113, 1));
  ASSERT_TRUE(target->is_editing());
  container* editor = target->get_label_editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(ui().get_popup(), editor);
  // Opening the editor moves the focus from the toggle to a label inside the popup, already in
  // editing mode.
  auto* field = dynamic_cast<label*>(ui().get_focus_item());
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->is_editing());
  target->on_key(113, 1);
  EXPECT_EQ(target->get_label_editor(), editor) << "a second F2 opens nothing";

  // Typing replaces the whole old text: the result is "Solo", not "MuteSolo".
  field->insert_text("Solo");
  // Sent through ui(), so it reaches the focused field rather than the toggle. The commit closes
  // the editor, and the toggle posts one rename under its own id, with the new text in s_value and
  // the old in s_data.
  ui().on_key(13, 1);
  EXPECT_FALSE(target->is_editing());
  EXPECT_EQ(target->get_label_editor(), nullptr);
  EXPECT_EQ(target->get_label(), "Solo");
  ASSERT_EQ(events.size(), 1u) << "the editor's own events stay with the toggle";
  EXPECT_EQ(events[0].id, 7);
  EXPECT_EQ(events[0].event_type, event_type::rename);
  EXPECT_EQ(events[0].s_value, "Solo");
  EXPECT_EQ(events[0].s_data, "Mute");
}

// The first release flips the value and the double click opens the editor without a second flip.
// Opening it posts nothing, so value_changed is the only event.
TEST_F(toggle_input, a_double_click_on_an_editable_toggle_changes_once_and_opens_the_editor) {
  target->set_editable(true);
  ui().on_mouse_button(60, 50, 0, press);
  ui().on_mouse_button(60, 50, 0, release);
  ui().on_mouse_button(60, 50, 0, double_click);
  ui().on_mouse_button(60, 50, 0, release);
  EXPECT_TRUE(target->get_value());
  EXPECT_TRUE(target->is_editing());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event_type, event_type::value_changed);
}

// A cancelled rename is recognised by equal s_value and s_data, so a receiver must compare them
// before treating the event as a change.
TEST_F(toggle_input, escape_in_the_editor_keeps_the_text_and_still_reports_a_rename) {
  target->set_editable(true);
  // Opens the editor directly, with no key press and without first giving the toggle the focus.
  target->start_rename();
  ASSERT_TRUE(target->is_editing());
  ui().on_key(27, 1);
  EXPECT_FALSE(target->is_editing());
  EXPECT_EQ(target->get_label(), "Mute");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].s_value, "Mute");
  EXPECT_EQ(events[0].s_data, "Mute");
}

}  // namespace
}  // namespace oxel::oglui
