/*
 * Flies the selected virtual camera from the input device's action values, once per controller
 * update. varelo_controller::update reads the joystick, measures the time since the previous call,
 * turns the speed action into a factor and lets apply_axes move the camera's current view, with an
 * extra turn for headset cameras. The previous time is state shared with reset_clock, so movement
 * follows elapsed seconds and not the update rate.
 */
#include "header/camera_navigation.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "header/menu_window_support.h"
#include "header/varelo_controller.h"
#include "oxel/io/dx_input.h"
#include "oxel/io/htc_vive.h"
#include "oxel/io/oculus_rift.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"

namespace camera_navigation {

namespace {

std::optional<double>& previous_update_ms() {
  static std::optional<double> previous;
  return previous;
}

bool beyond_dead_zone(double axis) { return std::abs(axis) > dead_zone; }

constexpr double degree = 3.14159265358979323846 / 180.0;

}  // namespace

// Values within 10 of zero give 1, or boost_factor when boosted. Beyond that, positive values
// multiply and negative ones divide: without boost, 60 gives 50 x 0.2 = 10, and -60 gives 5 / 50 =
// 0.1. The first test also keeps -10 from dividing by zero.
double speed_of(double s, bool boost) {
  const double b = boost ? boost_factor : 1.0;
  if (std::abs(s) <= 10.0) return b;
  return s > 0 ? (s - 10.0) * 0.2 * b : 5.0 / (-s - 10.0) * b;
}

void apply_axes(oxel::sg::view_control& view, const action_values& actions, double speed, double dt) {
  // With speed 1 and dt 0.02, k is 0.0002, so a pan of 50 turns the view by 0.01 degrees.
  const double k = 0.01 * speed * dt;
  const double truck = actions[0], dolly = actions[1], pan = actions[2], tilt = actions[3];
  // Truck slides the view sideways (0.1 of the distance per unit), dolly
  // moves towards the look-at point by exp(-0.1 x amount), pan and tilt
  // turn about the eye (the stick's degrees, in radians).
  if (beyond_dead_zone(truck)) view.shift_view_horizontal(truck * k);
  if (beyond_dead_zone(dolly)) view.dolly(-dolly * k * 0.1);
  if (beyond_dead_zone(pan) || beyond_dead_zone(tilt))
    view.rotate_view((beyond_dead_zone(pan) ? pan : 0.0) * k * degree, (beyond_dead_zone(tilt) ? tilt : 0.0) * k * degree);
}

void apply_headset_turn(oxel::sg::view_control& view, const action_values& actions, double speed, double dt) {
  if (beyond_dead_zone(actions[3])) view.rotate_view(actions[3] * 0.01 * speed * dt * degree, 0.0);
}

// Makes the next update measure zero seconds, so time spent without updates causes no jump.
void reset_clock() { previous_update_ms().reset(); }

}  // namespace camera_navigation

void varelo_controller::update() {
  ++updates_;
  oxel::io::dx_input* joystick = oxel::singleton<oxel::io::dx_input>::get_instance();
  oxel::sg::scene_graph* scene = menu_windows::scene_of(model_);
  if (joystick->is_camera_list_needed() && scene != nullptr)
    joystick->set_camera_list(scene->get_virtual_camera_ids(), scene->get_virtual_camera_labels());
  joystick->update();

  const double now = oxel::timing::get_precise_time_ms_double();
  std::optional<double>& previous = camera_navigation::previous_update_ms();
  if (!previous) previous = now;
  const double dt = (now - *previous) * 0.001;
  previous = now;

  const camera_navigation::action_values& actions = joystick->get_action_values();
  const double speed = camera_navigation::speed_of(actions[camera_navigation::speed_action],
                                                   actions[camera_navigation::boost_action] != 0);
  // Needs the action both set and listed as changed, so a held button does not keep recentring;
  // the search must come before the list is cleared.
  std::vector<int>& changed = joystick->get_changed_actions();
  const bool recentre = actions[camera_navigation::recentre_action] != 0 &&
                        std::find(changed.begin(), changed.end(), camera_navigation::recentre_action) != changed.end();
  changed.clear();

  // Leaving only here keeps the clock current and drops old changes, so a camera selected later
  // neither leaps nor replays a press.
  if (model_ == nullptr || scene == nullptr) return;
  oxel::sg::primitive* controlled = scene->get_primitive(joystick->get_selection());
  auto* cam = dynamic_cast<oxel::sg::virtual_camera*>(controlled);
  if (cam == nullptr) return;
  oxel::sg::view_control& view = cam->get_current_view_control();
  // A copy, not a reference, so the comparison at the end can tell whether the view moved and
  // leave an unmoved camera's transform alone.
  const oxel::sg::view_control before = view;
  camera_navigation::apply_axes(view, actions, speed, dt);

  // Headset cameras, by their names as they stand (case matters here).
  const std::string& name = cam->get_label();
  bool headset = false;
  oculus_rift* oculus = oxel::singleton<oculus_rift>::get_instance();
  if (oculus->is_initialised() && oculus->is_headset_enabled() && name.find("oculus") != std::string::npos) {
    if (recentre) oculus->recenter();
    headset = true;
  }
  htc_vive* vive = oxel::singleton<htc_vive>::get_instance();
  if (vive->is_initialised() && vive->is_headset_enabled() && name.find("htc-vive") != std::string::npos) headset = true;
  // Comes on top of apply_axes, and the flag makes it happen once even if both headset tests
  // matched.
  if (headset) camera_navigation::apply_headset_turn(view, actions, speed, dt);
  // The camera stands where its view went.
  if (!(view == before)) cam->apply_current_view_to_transform();
}
