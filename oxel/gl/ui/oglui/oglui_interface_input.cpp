// Typed characters, and the raw form of pointer messages for listeners.
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_interface_input_internal.h"

namespace oxel::oglui {

// Turns typed characters and raw pointer messages into toolkit input: a character climbs from the
// focused item through its parents until one takes it, and no item sees characters during a drag.
mouse_event oglui_interface::make_mouse_event(int x, int y, int button, int state) const {
  return mouse_event(x, y, surface_width_, surface_height_, button, state, 0, std::string(), mouse_.ctrl,
                     mouse_.alt, mouse_.shift);
}

bool oglui_interface::on_char(unsigned char character) {
  detail::check_input_thread();
  // Works once: on_key sets it when a handled press moved the focus, so that key's character does
  // not land in the newly focused item.
  if (drop_pressed_character_) {
    drop_pressed_character_ = false;
    return true;
  }
  bool taken = false;
  if (!dragging_)
    for (item* it = focus_item_; it && !taken; it = it->get_parent()) taken = it->on_char(character);
  deliver_events();
  return taken;
}

}  // namespace oxel::oglui
