#pragma once

#include <array>

#include "oxel/io/dx_input_actions.h"

namespace oxel::sg {
class view_control;
}

// How the joystick flies a camera of the scene.
namespace camera_navigation {

// Axis values within this (either sign) move nothing.
inline constexpr double dead_zone = 20.0;
// The factor of every motion while the boost button is held.
inline constexpr double boost_factor = 20.0;
// The joystick's actions that steer: "Joy Z axis" sets the speed, "Joy
// button 3" held boosts it, a press of "Joy button 4" recentres the headset.
inline constexpr int speed_action = 4;
inline constexpr int boost_action = 9;
inline constexpr int recentre_action = 10;
using action_values = std::array<int, oxel::io::dx_input_action_count>;

// The speed of the frame from the speed axis (-100..100): outside +-10 it
// rises towards the positive end and falls towards the negative one.
double speed_of(double speed_axis, bool boost);
// Moves a camera's view by the axis actions 0 to 3 beyond the dead zone over
// dt seconds: truck sideways, dolly towards the look-at point, pan and tilt.
void apply_axes(oxel::sg::view_control& view, const action_values& actions, double speed, double dt);
// A headset's camera also turns about the vertical axis by action 3.
void apply_headset_turn(oxel::sg::view_control& view, const action_values& actions, double speed, double dt);
// Forgets the time of the previous update (the next one starts with dt 0).
void reset_clock();

}  // namespace camera_navigation
