#pragma once

#include <cctype>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/label.h"
#include "platform/window/virtual_keys.h"
#include "tests/oxel/gl/ui/oglui/input_test_support.h"

namespace oxel::oglui::test {

namespace vk = platform::window::vk;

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
      const int code = std::isalnum(u) ? std::toupper(u) : c == ' ' ? vk::space : vk::semicolon;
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
