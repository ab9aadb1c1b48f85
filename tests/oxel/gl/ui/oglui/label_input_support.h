#pragma once

#include <cctype>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/label.h"
#include "tests/oxel/gl/ui/oglui/input_test_support.h"

namespace oxel::oglui::test {

// Windows virtual keys the text field knows.
inline constexpr int vk_backspace = 8;
inline constexpr int vk_tab = 9;
inline constexpr int vk_return = 13;
inline constexpr int vk_escape = 27;
inline constexpr int vk_space = 32;
inline constexpr int vk_end = 35;
inline constexpr int vk_home = 36;
inline constexpr int vk_left = 37;
inline constexpr int vk_up = 38;
inline constexpr int vk_right = 39;
inline constexpr int vk_down = 40;
inline constexpr int vk_delete = 46;
// A punctuation key; its character comes with the character message.
inline constexpr int vk_punctuation = 0xBA;

// A window with one editable label, driven through the interface as the
// window's messages would drive it; the application's events are recorded.
class label_input : public event_recording_fixture {
 protected:
  void SetUp() override {
    event_recording_fixture::SetUp();
    win = window_at(1, {0, 0}, {400, 300});
  }
  label* add_field(const std::string& text, int mode, int id = 21) {
    auto* l = new label(text, id);
    l->set_text_mode(mode);
    win->add_item(l);
    l->set_position(10, 20);
    l->set_editable(true);
    return l;
  }
  // A key pressed and released, with the modifiers held meanwhile.
  void key(int code, bool ctrl = false, bool alt = false, bool shift = false) {
    keyboard.hold(ctrl, alt, shift);
    ui().on_key(code, 1);
    ui().on_key(code, 3);
    keyboard.hold(false, false, false);
  }
  // Each character as its key and then its character message.
  void type(const std::string& text) {
    for (char c : text) {
      const unsigned char u = static_cast<unsigned char>(c);
      const int code = std::isalnum(u) ? std::toupper(u) : c == ' ' ? vk_space : vk_punctuation;
      ui().on_key(code, 1);
      ui().on_char(u);
      ui().on_key(code, 3);
    }
  }
  // A left-button message at a point of the label.
  void pointer(label* l, vector2i local, int action) {
    const vector2i at = l->get_absolute_position() + local;
    ui().on_mouse_button(at.x(), at.y(), action == -1 ? -1 : 0, action);
  }
  void click(label* l, vector2i local) {
    pointer(l, local, 0);
    pointer(l, local, 1);
  }
  std::vector<event> renames() const {
    std::vector<event> found;
    for (const event& e : events)
      if (e.event_type == event_type::rename) found.push_back(e);
    return found;
  }
  std::string selected(const label* l) const {
    const auto [start, end] = l->get_selection();
    return l->get_label().substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  }

  fake_input keyboard;
  input_panel* win = nullptr;
};

}  // namespace oxel::oglui::test
