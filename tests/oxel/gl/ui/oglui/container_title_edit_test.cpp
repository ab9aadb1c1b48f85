/*
 * Drives the in-place renaming of a window's title with simulated mouse and key input and checks
 * the popup, the focus, the label and the recorded events. The fixture registers one window; a
 * test opens the editor by a double click or with start_title_edit() and types into the label that
 * then holds the focus. Three endings are covered: Enter takes the text over and posts a rename, a
 * press elsewhere drops the text, and removing the window closes the editor with it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/mouse_state.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "platform/window/virtual_keys.h"
#include "tests/oxel/gl/ui/oglui/input_test_support.h"

namespace oxel::oglui::test {
namespace {

namespace vk = platform::window::vk;

// A registered 300 x 200 window "Stage" at (40, 100) whose title can be edited;
// its title bar is 16 high.
class container_title_edit : public event_recording_fixture {
 protected:
  void SetUp() override {
    event_recording_fixture::SetUp();
    window = new widget("Stage", 5, true, true, false);
    ui().add_container(window);
    window->set_position(40, 100);
    window->set_size(300, 200);
    window->set_title_editable(true);
  }

  // Sends the double click as press, release, double_click, release. The point (100, 108) lies 60
  // right of the window's left edge and 8 below its top, halfway down the title bar.
  void double_click_bar() {
    ui().on_mouse_button(100, 108, mouse_button::left, mouse_action::press);
    ui().on_mouse_button(100, 108, mouse_button::left, mouse_action::release);
    ui().on_mouse_button(100, 108, mouse_button::left, mouse_action::double_click);
    ui().on_mouse_button(100, 108, mouse_button::left, mouse_action::release);
  }

  // Finds the field through the focus, so it gives null when the focused item is not a label.
  label* editor_field() const { return dynamic_cast<label*>(ui().get_focus_item()); }

  fake_input keyboard;
  widget* window = nullptr;
};

TEST_F(container_title_edit, a_bar_double_click_opens_the_editor_and_enter_renames_the_window) {
  double_click_bar();
  ASSERT_TRUE(window->is_title_editing());
  container* editor = window->get_title_editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(ui().get_popup(), editor);
  EXPECT_EQ(editor->get_absolute_position(), window->get_absolute_position());
  EXPECT_FALSE(window->is_minimized()) << "the double click edits instead of minimising";
  label* field = editor_field();
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->is_editing());
  EXPECT_EQ(field->get_label(), "Stage");

  window->start_title_edit();
  EXPECT_EQ(window->get_title_editor(), editor) << "a second start opens no second editor";

  // The inserted text replaces the old title: the result is "Left wall", not "Stage" with the
  // words appended.
  field->insert_text("Left wall");
  ui().on_key(vk::enter, key_phases::first_press);
  EXPECT_FALSE(window->is_title_editing());
  EXPECT_EQ(window->get_title_editor(), nullptr);
  EXPECT_EQ(ui().get_popup(), nullptr);
  EXPECT_EQ(window->get_label(), "Left wall");
  EXPECT_EQ(ui().get_focus_item(), window) << "the window takes the focus back";
  ASSERT_EQ(events.size(), 1u) << "the editor's own events stay with the window";
  EXPECT_EQ(events[0].event_type, event_type::rename);
  EXPECT_EQ(events[0].id, 5);
  EXPECT_EQ(events[0].s_value, "Left wall");
  EXPECT_EQ(events[0].a_data, 300);
  EXPECT_EQ(events[0].b_data, 200);
}

TEST_F(container_title_edit, a_press_outside_the_editor_ends_editing_and_keeps_the_title) {
  window->start_title_edit();
  ASSERT_TRUE(window->is_title_editing());
  editor_field()->insert_text("Never");
  // The window covers x 40 to 340 and y 100 to 300, so this press lands well outside it and its
  // editor.
  ui().on_mouse_button(600, 500, mouse_button::left, mouse_action::press);
  ui().on_mouse_button(600, 500, mouse_button::left, mouse_action::release);
  EXPECT_FALSE(window->is_title_editing());
  EXPECT_EQ(window->get_title_editor(), nullptr);
  EXPECT_EQ(window->get_label(), "Stage");
  for (const event& e : events) EXPECT_NE(e.event_type, event_type::rename);
}

TEST_F(container_title_edit, a_window_without_an_editable_title_or_deleted_while_editing_is_safe) {
  window->set_title_editable(false);
  window->start_title_edit();
  EXPECT_FALSE(window->is_title_editing());

  window->set_title_editable(true);
  window->start_title_edit();
  ASSERT_NE(ui().get_popup(), nullptr);
  editor_field()->insert_text("Gone");
  ui().remove_container(window, true);
  window = nullptr;
  EXPECT_EQ(ui().get_popup(), nullptr);
  EXPECT_EQ(ui().get_focus_item(), nullptr);
  // Enter after the removal must find no editor left to confirm, so no rename may appear.
  ui().on_key(vk::enter, key_phases::first_press);
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace oxel::oglui::test
