#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/font_settings.h"
#include "oxel/gl/ui/oglui/label.h"
#include "platform/window/virtual_keys.h"
#include "tests/oxel/gl/ui/oglui/frame_test_support.h"
#include "tests/oxel/gl/ui/oglui/input_test_support.h"
#include "tests/oxel/gl/ui/oglui/pointer_test_support.h"

namespace oxel::oglui::test {
namespace {

namespace vk = platform::window::vk;
using test::press;
using test::release;

// A window with a button, a label and an editable label: the button copies
// the edited text into the label.
class label_window : public frame_fixture {
 protected:
  void SetUp() override {
    frame_fixture::SetUp();
    if (HasFatalFailure()) return;
    auto* w = new test_window("Editor", 1, false);
    ui().add_container(w);
    w->set_position(0, 0);
    w->set_size(surface_width, surface_height);
    apply = new button("Apply", 2);
    w->add_item(apply);
    apply->set_position(5, 5);
    apply->set_size(60, 20);
    shown = new label("none", 3);
    w->add_item(shown);
    shown->set_position(5, 40);
    shown->set_alignment(1, 0);
    field = new label("", 4);
    w->add_item(field);
    field->set_position(5, 80);
    field->set_size(100, 20);
    field->set_editable(true);
    ui().set_event_callback([this](event& e) {
      events.push_back(e);
      if (e.id == 2 && e.event_type == event_type::button_pressed) shown->set_label(field->get_label());
      return true;
    });
  }
  void click(const item& it, vector2i local) {
    const vector2i at = it.get_absolute_position() + local;
    ui().on_mouse_button(at.x(), at.y(), 0, press);
    ui().on_mouse_button(at.x(), at.y(), 0, release);
  }
  void type(const std::string& text) {
    for (char c : text) {
      const int code = std::toupper(static_cast<unsigned char>(c));
      ui().on_key(code, 1);
      ui().on_char(static_cast<unsigned char>(c));
      ui().on_key(code, 3);
    }
  }
  // Columns of the label's row that hold bright (text) pixels: first and last.
  std::pair<int, int> text_extent(const label& l) {
    const vector2i o = l.get_absolute_position();
    int left = 1 << 20;
    int right = -1;
    for (int y = o.y(); y < o.y() + l.get_height(); ++y)
      for (int x = o.x(); x < surface_width; ++x)
        if (red(x, y) > 100) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    return {left, right};
  }
  void frame() {
    clear();
    ui().render_frame();
  }

  fake_input keyboard;
  button* apply = nullptr;
  label* shown = nullptr;
  label* field = nullptr;
  std::vector<event> events;
};

TEST_F(label_window, a_click_and_typed_text_change_the_label_through_the_button) {
  const int wide = get_text_width("none", shown->get_font());
  ASSERT_GT(wide, 0) << "no font on this system";
  frame();
  const auto before = text_extent(*shown);
  EXPECT_NEAR(before.second - before.first, wide, 3) << "the label shows its first text";

  click(*field, {10, 10});
  ASSERT_TRUE(field->is_editing());
  type("1234");
  ui().on_key(vk::enter, 1);
  ui().on_key(vk::enter, 3);
  EXPECT_FALSE(field->is_editing());
  EXPECT_EQ(shown->get_label(), "none") << "nothing changes before the button is clicked";

  click(*apply, {20, 10});
  EXPECT_EQ(shown->get_label(), "1234");
  const auto renamed = std::find_if(events.begin(), events.end(),
                                    [](const event& e) { return e.id == 4 && e.event_type == event_type::rename; });
  ASSERT_NE(renamed, events.end());
  EXPECT_EQ(renamed->s_value, "1234");
  EXPECT_EQ(renamed->s_data, "");

  frame();
  const auto after = text_extent(*shown);
  EXPECT_NEAR(after.second - after.first, get_text_width("1234", shown->get_font()), 3)
      << "the label draws its new text";
}

}  // namespace
}  // namespace oxel::oglui::test
