#include "header/camera_navigation.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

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

double speed_of(double s, bool boost) {
  const double b = boost ? boost_factor : 1.0;
  if (std::abs(s) <= 10.0) return b;
  return s > 0 ? (s - 10.0) * 0.2 * b : 5.0 / (-s - 10.0) * b;
}

void apply_axes(oxel::sg::view_control& view, const dx_input& input, double speed, double dt) {
  const double k = 0.01 * speed * dt;
  // Truck slides the view sideways (0.1 of the distance per unit), dolly
  // moves towards the look-at point by exp(-0.1 x amount), pan and tilt
  // turn about the eye (the stick's degrees, in radians).
  if (beyond_dead_zone(input.truck)) view.shift_view_horizontal(input.truck * k);
  if (beyond_dead_zone(input.dolly)) view.dolly(-input.dolly * k * 0.1);
  if (beyond_dead_zone(input.pan) || beyond_dead_zone(input.tilt))
    view.rotate_view(input.pan * k * degree, input.tilt * k * degree);
}

void reset_clock() { previous_update_ms().reset(); }

}  // namespace camera_navigation

void varelo_controller::update() {
  ++updates_;
  dx_input* joystick = oxel::singleton<dx_input>::get_instance();
  oxel::sg::scene_graph* scene = menu_windows::scene_of(model_);
  if (joystick->wants_camera_list() && scene != nullptr)
    joystick->set_camera_list(scene->get_virtual_camera_ids(), scene->get_virtual_camera_labels());
  joystick->update();

  const double now = oxel::timing::get_precise_time_ms_double();
  std::optional<double>& previous = camera_navigation::previous_update_ms();
  if (!previous) previous = now;
  const double dt = (now - *previous) * 0.001;
  previous = now;

  const double speed = camera_navigation::speed_of(joystick->speed, joystick->boost);
  const bool recentre =
      joystick->allow_recentre && std::find(joystick->button_events.begin(), joystick->button_events.end(),
                                            dx_input::recentre_button) != joystick->button_events.end();
  joystick->button_events.clear();

  if (model_ == nullptr || scene == nullptr) return;
  oxel::sg::primitive* controlled = scene->get_primitive(joystick->controlled_camera);
  if (controlled == nullptr) return;
  auto* cam = dynamic_cast<oxel::sg::virtual_camera*>(controlled);
  oxel::sg::view_control& view =
      cam != nullptr ? cam->get_current_view_control() : scene->sg_ui_.get_active_view_control();
  if (cam != nullptr) {
    const oxel::sg::view_control before = view;
    camera_navigation::apply_axes(view, *joystick, speed, dt);
    // The camera stands where its view went.
    if (!(view == before)) cam->apply_current_view_to_transform();
  }

  // Headset cameras, by their names as they stand (case matters here).
  const std::string& name = controlled->get_label();
  bool headset = false;
  oculus_rift* oculus = oxel::singleton<oculus_rift>::get_instance();
  if (oculus->is_initialised() && oculus->is_headset_enabled() && name.find("oculus") != std::string::npos) {
    if (recentre) oculus->recenter();
    headset = true;
  }
  htc_vive* vive = oxel::singleton<htc_vive>::get_instance();
  if (vive->is_initialised() && vive->is_headset_enabled() && name.find("htc-vive") != std::string::npos) headset = true;
  if (!headset) return;
  // A headset camera rises and sinks with the tilt axis, its gaze kept level.
  oxel::math::vector<3, double> eye = view.get_position();
  eye.y() += -joystick->tilt * 0.01 * speed * dt;
  view.set_position(eye);
  view.set_look_at_y(eye.y());
  if (cam != nullptr) cam->apply_current_view_to_transform();
}
