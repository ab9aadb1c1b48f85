#pragma once

#include "oxel/gl/ui/oglui/mouse_state.h"

// The pointer actions the GL window hands to `oglui_interface::on_mouse_button`:
// the items' `mouse_action` values, except that a move with a button held
// comes as -1 (the interface turns it into `mouse_action::drag`).
namespace oxel::oglui::test {

inline constexpr int press = mouse_action::press;
inline constexpr int release = mouse_action::release;
inline constexpr int drag = -1;
inline constexpr int double_click = mouse_action::double_click;
inline constexpr int wheel_away = mouse_action::wheel_forward;
inline constexpr int wheel_towards = mouse_action::wheel_backward;

}  // namespace oxel::oglui::test
