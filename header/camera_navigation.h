#pragma once

class dx_input;
namespace oxel::sg {
class view_control;
}

// How the joystick flies a camera of the scene.
namespace camera_navigation {

// Axis values within this (either sign) move nothing.
inline constexpr double dead_zone = 20.0;
// The factor of every motion while the boost button is held.
inline constexpr double boost_factor = 20.0;

// The speed of the frame from the speed axis (-100..100): outside +-10 it
// rises towards the positive end and falls towards the negative one.
double speed_of(double speed_axis, bool boost);
// Moves a camera's view by the axes beyond the dead zone over dt seconds:
// truck sideways, dolly towards the look-at point, pan and tilt together.
void apply_axes(oxel::sg::view_control& view, const dx_input& input, double speed, double dt);
// Forgets the time of the previous update (the next one starts with dt 0).
void reset_clock();

}  // namespace camera_navigation
