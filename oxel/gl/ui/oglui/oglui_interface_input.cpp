// The GL window's pointer and key messages as the toolkit receives them.
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/system/keyboard.h"

namespace oxel::oglui {

mouse_event oglui_interface::make_mouse_event(int x, int y, int button, int state) const {
  return mouse_event(x, y, surface_width_, surface_height_, button, state, 0, std::string(), mouse_.ctrl,
                     mouse_.alt, mouse_.shift);
}

bool oglui_interface::on_key(int virtual_key, int key_state) {
  key_listeners_.call(virtual_key, key_state);
  deliver_events();
  return false;
}

bool oglui_interface::on_char(unsigned char character) {
  bool taken = false;
  if (!dragging_)
    for (item* it = focus_item_; it && !taken; it = it->get_parent()) taken = it->on_char(character);
  deliver_events();
  return taken;
}

void oglui_interface::on_mouse_move(int x, int y) {
  tooltip_forced_ = false;
  const system::modifier_keys keys = system::get_modifier_keys();
  mouse_.ctrl = keys.control;
  mouse_.alt = keys.alt;
  mouse_.shift = keys.shift;
  mouse_listeners_.call(make_mouse_event(x, y, -1, 2));
  mouse_.state = 2;
  deliver_events();
}

void oglui_interface::on_mouse_button(int x, int y, int button, int action) {
  tooltip_forced_ = false;
  previous_mouse_ = mouse_;
  const system::modifier_keys keys = system::get_modifier_keys();
  mouse_.ctrl = keys.control;
  mouse_.alt = keys.alt;
  mouse_.shift = keys.shift;
  mouse_listeners_.call(make_mouse_event(x, y, button, action));
  deliver_events();
}

}  // namespace oxel::oglui
