#pragma once

#include "oxel/gl/ui/oglui/mouse_state.h"

namespace oxel::oglui::test {

// The pointer record an item's mouse handler gets, with the pointer at `at`
// in both surface and item coordinates.
inline mouse_state mouse_message(int state, int button, vector2i at, vector2i press = vector2i(0, 0),
                                 bool ctrl = false, bool shift = false) {
  mouse_state m;
  m.state = state;
  m.button = button;
  m.pointer_local = at;
  m.pointer = at;
  m.press_local = press;
  m.ctrl = ctrl;
  m.shift = shift;
  return m;
}

}  // namespace oxel::oglui::test
