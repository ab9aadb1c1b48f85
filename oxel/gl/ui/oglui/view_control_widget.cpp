/*
 * Keeps an orbit camera as a target point, a distance and two angles, and turns pointer, wheel and
 * key input into changes of these. The eye is not stored: get_eye derives it through camera_axes,
 * on which the moving and panning methods also build. Mouse events pass through the container, the
 * mode combo and the press callback, in that order, and reach the camera only if none of them
 * takes the event. Drag positions and the matrices saved while drawing are kept for the drop
 * callback.
 */
#include "oxel/gl/ui/oglui/view_control_widget.h"

#include <algorithm>
#include <cmath>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"
#include "oxel/system/keyboard.h"

namespace oxel::oglui {
namespace {

using vector3d = view_control_widget::vector3d;

// Must stay above zero: dolly multiplies the distance, so it could never leave zero again.
constexpr double min_distance = 1e-6;
constexpr double max_distance = 1e6;

// Pointer gains per pixel (per wheel notch for the wheel) and the fine factor of Shift.
constexpr double orbit_gain = 0.005;
constexpr double dolly_gain = 0.025;
constexpr double pan_gain = 0.0025;
constexpr double wheel_step = 0.25;
constexpr double fine_factor = 0.1;

// The mode combo's entries and their values, in order.
struct mode_entry {
  const char* name;
  int value;
};
constexpr mode_entry mode_entries[] = {{"orbit mode", 2},  {"dolly mode", 4}, {"pan mode", 5},
                                       {"look at mode", 1}, {"travel mode", 3}, {"zoom mode", 6},
                                       {"Reset View", view_control_widget::reset_view_entry}};

vector3d add(const vector3d& a, const vector3d& b, double k) {
  return {a[0] + k * b[0], a[1] + k * b[1], a[2] + k * b[2]};
}

vector3d cross(const vector3d& a, const vector3d& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double dot(const vector3d& a, const vector3d& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A zero vector comes back unchanged, which avoids a division by zero.
vector3d normalised(const vector3d& v) {
  const double length = std::sqrt(dot(v, v));
  return length > 0.0 ? vector3d{v[0] / length, v[1] / length, v[2] / length} : v;
}

// Rodrigues' rotation of v by `angle` about the unit axis.
vector3d rotate(const vector3d& v, const vector3d& axis, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const vector3d k_cross_v = cross(axis, v);
  const double k_dot_v = dot(axis, v);
  return {v[0] * c + k_cross_v[0] * s + axis[0] * k_dot_v * (1 - c),
          v[1] * c + k_cross_v[1] * s + axis[1] * k_dot_v * (1 - c),
          v[2] * c + k_cross_v[2] * s + axis[2] * k_dot_v * (1 - c)};
}

}  // namespace

// The entries must be in the combo before the one matching view_mode_ can be sought. If none
// matches, the selected index is -1.
view_control_widget::view_control_widget(const std::string& name, int id)
    : container(name, id, true, false, true, vector2i(0, 0)), mode_combo_("View Control Mode", invalid_id) {
  background_color_ = color4(0.4, 0.4, 0.4, 1.0);
  mode_combo_.set_parent(this);
  for (const mode_entry& entry : mode_entries) mode_combo_.add_item(combo_item(entry.name, entry.value));
  int chosen = -1;
  for (int i = 0; i < mode_combo_.get_item_count(); ++i)
    if (mode_combo_.get_item(i)->id == view_mode_) chosen = i;
  mode_combo_.set_selected_index(chosen);
  const color4 grey(0.4, 0.4, 0.4, 1.0);
  mode_combo_.set_colors(grey, grey);
  mode_combo_.set_position(0, 0);
  mode_combo_.set_visible(false);
  // The combo is a member of the widget, so the captured this lives as long as the combo does.
  item::set_event_callback(&mode_combo_, [this](const event& e) { on_mode_event(e); });
}

// The combo, the callbacks and the captured texture go with their members.
view_control_widget::~view_control_widget() = default;

int view_control_widget::get_type() const { return type_view_control; }

// Gives three perpendicular unit vectors, with back pointing from the target to the eye. At yaw 0
// and pitch 0, back is (0, 0, 1), up is (0, 1, 0) and right is (1, 0, 0).
void view_control_widget::camera_axes(vector3d& back, vector3d& up, vector3d& right) const {
  const double cy = std::cos(yaw_);
  const double sy = std::sin(yaw_);
  const double cp = std::cos(pitch_);
  const double sp = std::sin(pitch_);
  back = {cp * sy, sp, cp * cy};
  up = {-sp * sy, cp, -sp * cy};
  right = cross(up, back);
}

view_control_widget::vector3d view_control_widget::get_eye() const {
  vector3d back, up, right;
  camera_axes(back, up, right);
  return add(target_, back, distance_);
}

// The inverse of get_eye. An eye at (0, 3, 4) with the centre at the origin gives distance 5, yaw
// 0 and pitch about 0.64. Since ground is never negative, the pitch lies within a quarter turn
// either way.
void view_control_widget::look_at(const vector3d& eye, const vector3d& centre) {
  target_ = centre;
  const double dx = eye[0] - centre[0];
  const double dy = eye[1] - centre[1];
  const double dz = eye[2] - centre[2];
  const double ground = std::sqrt(dx * dx + dz * dz);
  distance_ = std::sqrt(ground * ground + dy * dy);
  yaw_ = std::atan2(dx, dz);
  pitch_ = std::atan2(dy, ground);
}

// Steps are factors, so e followed by -e restores the distance unless a limit was met. A positive
// e brings the eye closer.
void view_control_widget::dolly(double e) {
  distance_ = std::clamp(distance_ * std::exp(-e), min_distance, max_distance);
}

// Moves target and eye together, in proportion to the distance, which itself stays the same.
void view_control_widget::move_forward(double e) {
  vector3d back, up, right;
  camera_axes(back, up, right);
  target_ = add(target_, back, -e * distance_);
}

// Takes a length in scene units, unlike move_forward, and returns the z coordinate of the moved
// eye.
double view_control_widget::move_along_view(double distance) {
  vector3d back, up, right;
  camera_axes(back, up, right);
  target_ = add(target_, back, -distance);
  return get_eye()[2];
}

// The target moves against the pointer, so the scene follows it. Scaling by the distance keeps the
// feel alike near and far: 100 pixels at distance 2 shift the target by 0.5.
void view_control_widget::pan(double a, double b) {
  vector3d back, up, right;
  camera_axes(back, up, right);
  target_ = add(target_, right, -a * distance_);
  target_ = add(target_, up, b * distance_);
}

// The angles are neither limited nor wrapped; camera_axes takes them through sine and cosine.
void view_control_widget::orbit(double yaw_step, double pitch_step) {
  yaw_ += yaw_step;
  pitch_ += pitch_step;
}

// Turns the view about the eye: the eye stays and the target swings round it. Distance and angles
// are then worked out again from the new target, as in look_at, so that get_eye still yields the
// same eye.
void view_control_widget::look_around(double a, double b) {
  vector3d back, up, right;
  camera_axes(back, up, right);
  const vector3d eye = get_eye();
  vector3d view = add(target_, eye, -1.0);
  view = rotate(view, normalised(up), -a);
  view = rotate(view, normalised(right), -b);
  const vector3d new_target = add(eye, view, 1.0);
  const vector3d v = add(eye, new_target, -1.0);
  target_ = new_target;
  distance_ = std::sqrt(dot(v, v));
  yaw_ = std::atan2(v[0], v[2]);
  pitch_ = std::atan2(v[1], std::sqrt(v[0] * v[0] + v[2] * v[2]));
}

void view_control_widget::reset_view() {
  fov_ = 60.0f;
  yaw_ = 0.0;
  pitch_ = 0.0;
  distance_ = 1.0;
  target_ = {0.0, 0.0, 0.0};
}

void view_control_widget::on_mode_event(const event& e) {
  const int value = e.i_value;
  // Values below reset_view_entry are modes, so that constant has to stay above the mode values in
  // the table. Larger values only hide the combo.
  if (value < reset_view_entry) {
    view_mode_ = value;
  } else if (value == reset_view_entry) {
    // With a press callback set, the reset is left to it, signalled as a double click of the right
    // button, and the camera is not touched here.
    if (press_callback_) {
      mouse_state reset{};
      reset.state = mouse_action::double_click;
      reset.button = mouse_button::right;
      press_callback_(reset, get_width(), get_height());
    } else {
      reset_view();
    }
  }
  mode_combo_.set_visible(false);
}

bool view_control_widget::on_key(int key, int key_phase) {
  if (container::on_key(key, key_phase)) return true;
  if (key_phase != key_phases::first_press || key != 'R') return false;
  const system::modifier_keys keys = system::get_modifier_keys();
  // Only a plain R resets the view; with a modifier the key is left to others.
  if (keys.control || keys.alt || keys.shift) return false;
  reset_view();
  return true;
}

void view_control_widget::on_mouse_enter(const vector2i& point) {
  container::on_mouse_enter(point);
  if (move_callback_) {
    oglui_interface& ui = *singleton<oglui_interface>::get_instance();
    mouse_state mouse = ui.get_mouse();
    mouse.pointer_local = point;
    move_callback_(mouse, get_width(), get_height());
  }
}

void view_control_widget::on_mouse_leave() {
  item::on_mouse_leave();
  if (leave_callback_) leave_callback_();
}

void view_control_widget::on_drag_over(const drag_data& drag, const vector2i& point) {
  container::on_drag_over(drag, point);
  // Tested after the base class has handled the event. The magnifier is centred on this position.
  if (drop_highlight_) drop_position_ = point;
}

void view_control_widget::on_drop(const drag_data& drag, const vector2i& point) {
  container::on_drop(drag, point);
  // Passes the last recorded position, not point, with the matrices saved by the last frame drawn
  // in magnifier mode.
  if (drop_callback_)
    drop_callback_(drop_position_, drag.kind_id, modelview_.data(), projection_.data(), viewport_.data());
}

bool view_control_widget::on_mouse(mouse_state& mouse) {
  const bool handled = container::on_mouse(mouse);
  if (handled) return true;
  drop_position_ = mouse.pointer_local;

  if (mode_combo_.is_visible()) {
    const vector2i at = mode_combo_.get_position();
    const vector2i size = mode_combo_.get_size();
    const vector2i p = mouse.pointer_local;
    // The area is 200 pixels wider and twice as tall as the combo itself.
    if (p.x() >= at.x() && p.x() < at.x() + size.x() + 200 && p.y() >= at.y() &&
        p.y() < at.y() + 2 * size.y()) {
      // A copy moved into the combo's coordinates, so the later steps still see the widget's own.
      mouse_state local = mouse;
      local.pointer_local = p - at;
      local.press_local = mouse.press_local - at;
      const bool taken = mode_combo_.on_mouse(local);
      if (mouse.state == mouse_action::release) mode_combo_.set_visible(false);
      if (taken) return true;
    }
  }

  if (press_callback_ && press_callback_(mouse, get_width(), get_height())) return true;

  oglui_interface& ui = *singleton<oglui_interface>::get_instance();
  const vector2i motion = ui.get_mouse_position() - ui.get_previous_mouse_state().pointer;
  const double dx = motion.x();
  const double dy = motion.y();
  // Shift makes each camera movement ten times finer.
  const double f = mouse.shift ? fine_factor : 1.0;
  const bool wheel = mouse.state == mouse_action::wheel_forward || mouse.state == mouse_action::wheel_backward;

  if (wheel) {
    // One notch forward multiplies the distance by exp(-0.25), about 0.78; with Shift by about
    // 0.98.
    const double e = (mouse.state == mouse_action::wheel_forward ? wheel_step : -wheel_step) * f;
    if (mouse.ctrl)
      move_forward(e);
    else
      dolly(e);
    return true;
  }
  switch (mouse.button) {
    case mouse_button::left:
      // A drag of 100 pixels turns the camera by 0.5 radians. Ctrl turns the view about the eye
      // instead of circling the target.
      if (mouse.state == mouse_action::drag) {
        if (mouse.ctrl)
          look_around(dx * orbit_gain * f, dy * orbit_gain * f);
        else
          orbit(-dx * orbit_gain * f, dy * orbit_gain * f);
      } else if (mouse.state == mouse_action::double_click) {
        event e;
        e.type = type_view_control;
        e.event_type = event_type::mouse_double_click;
        e.id = id_;
        e.string_id = str_id_;
        post_event(std::move(e));
      }
      return true;
    case mouse_button::middle:
      if (mouse.state == mouse_action::drag) {
        // Dragging down by 40 pixels gives e = 1, which cuts the distance to about 0.37 of its
        // value.
        const double e = dy * dolly_gain * f;
        if (mouse.ctrl)
          move_forward(e);
        else
          dolly(e);
      }
      return true;
    case mouse_button::right:
      if (mouse.state == mouse_action::drag) pan(dx * pan_gain * f, dy * pan_gain * f);
      return true;
    default:
      return handled;
  }
}

}  // namespace oxel::oglui
