/*
 * Turns the buffered changes of attached game controllers into mapping events and module-wide
 * action values. initialise opens the devices and gives their axes, hats and buttons action
 * numbers; update measures the elapsed time and hands it to poll, which translates changes through
 * those tables, stores the values and sends events through send_action. A deflected axis goes on
 * sending while it is held, scaled by time and by speed_factor, whereas a button sends on its
 * press alone. Settings live in configurations_ by uid and outlast the open controllers.
 */
#include "oxel/io/dx_input.h"

#include <algorithm>
#include <cmath>

#include "oxel/assert.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/mapping/mapping_defs.h"
#include "oxel/timing/clock.h"
#include "platform/window/joystick.h"

namespace oxel::io {

// One open controller and what its actions hold.
struct dx_input::controller {
  std::unique_ptr<platform::window::joystick> device;
  std::string name;
  std::string uid;
  // The binding of each action to a control of this device.
  std::array<bool, dx_input_action_count> mapped{};
  std::array<int, dx_input_action_count> values{};
  // Keeps an axis's scaled value between updates, so that a stick held still goes on sending
  // motion without a new change.
  std::array<int, dx_input_action_count> last_values{};
  // The action of each axis, hat and button; -1 unbound.
  std::vector<int> axis_actions;
  std::vector<int> hat_actions;
  std::vector<int> button_actions;
};

// Defined here, where controller and joystick are complete types: the header only declares them,
// and a unique_ptr needs the full type to destroy its object.
dx_input::dx_input() = default;

dx_input::~dx_input() { release(); }

// Clamps -32768 to -32767 so that both directions scale alike; 16384 becomes 49.5015 and rounds to
// 50.
int dx_input::scale_axis(int raw) {
  const dx_input_action_format format;
  const double clamped = std::clamp(raw, -32767, 32767);
  return static_cast<int>(std::lround(clamped * format.axis_max / 32767.0));
}

int dx_input::get_axis(int index) const { return index >= 0 && index <= 5 ? action_values_[index] : 0; }

std::vector<std::string> dx_input::get_controller_uids() const {
  std::vector<std::string> uids;
  for (const auto& c : controllers_) uids.push_back(c->uid);
  return uids;
}

// Appends to controllers_ without clearing it, so reset calls release first. A device that fails
// to open is dropped and does not count towards max_controllers.
void dx_input::initialise() {
  format_ = dx_input_action_format{};
  // Cleared before the enumeration, so a saved controller that is no longer attached ends as not
  // present while its settings stay.
  for (auto& [uid, config] : configurations_) config.present = false;
  for (const platform::window::joystick_info& info : platform::window::list_joysticks()) {
    if (controllers_.size() >= max_controllers) break;
    auto c = std::make_unique<controller>();
    c->axis_actions.assign(static_cast<std::size_t>(info.axes), -1);
    c->hat_actions.assign(static_cast<std::size_t>(info.hats), -1);
    c->button_actions.assign(static_cast<std::size_t>(info.buttons), -1);
    // The action map: each action takes the control its semantic names, when
    // the device has it.
    for (const dx_input_action& action : dx_input_actions) {
      const dx_input_control control = get_dx_input_control(action.semantic);
      std::vector<int>* controls = control.kind == dx_input_control::axis     ? &c->axis_actions
                                   : control.kind == dx_input_control::hat    ? &c->hat_actions
                                   : control.kind == dx_input_control::button ? &c->button_actions
                                                                              : nullptr;
      // A control the device lacks leaves its action unbound. With 4 axes, no hat and 12 buttons,
      // actions 0 to 3 and 7 to 16 are bound, and buttons 10 and 11 stay at -1 for poll to skip.
      if (controls == nullptr || control.index >= static_cast<int>(controls->size())) continue;
      (*controls)[static_cast<std::size_t>(control.index)] = static_cast<int>(action.app_data);
      c->mapped[action.app_data] = true;
    }
    c->device = std::make_unique<platform::window::joystick>(info.enumeration_index);
    if (!c->device->is_open()) continue;
    c->name = info.name;
    c->uid = info.uid;
    // The system's axes are absolute: no controller reports relative ones.
    auto found = configurations_.find(info.uid);
    if (found == configurations_.end()) {
      dx_config config;
      config.name = info.name;
      config.uid = info.uid;
      config.present = true;
      configurations_.emplace(info.uid, config);
    } else {
      found->second.present = true;
    }
    controllers_.push_back(std::move(c));
  }
  action_values_.fill(0);
  table_outdated_ = true;
}

void dx_input::release() {
  controllers_.clear();
  camera_list_needed_ = true;
  table_outdated_ = true;
}

void dx_input::reset() {
  release();
  initialise();
}

void dx_input::update() {
  // Two calls in one step split the elapsed time between them, so the motion is not doubled. The
  // first call has a step of 0 and gives no motion.
  const std::uint32_t now = timing::get_system_time_ms();
  // Unsigned, so a wrap of the millisecond clock still gives the step.
  const std::uint32_t dt = clock_started_ ? now - previous_update_ms_ : 0u;
  clock_started_ = true;
  previous_update_ms_ = now;
  for (auto& c : controllers_) poll(*c, static_cast<double>(dt));
}

void dx_input::poll(controller& c, double dt_ms) {
  std::vector<platform::window::joystick_change> changes;
  if (!c.device->read_changes(events_per_update, changes)) return;
  for (const platform::window::joystick_change& change : changes) {
    const std::vector<int>& actions = change.kind == platform::window::joystick_change::axis  ? c.axis_actions
                                      : change.kind == platform::window::joystick_change::hat ? c.hat_actions
                                                                                               : c.button_actions;
    if (change.index < 0 || change.index >= static_cast<int>(actions.size())) continue;
    const int i = actions[static_cast<std::size_t>(change.index)];
    if (i < 0) continue;
    int v = 0;
    if (i <= 5) {
      v = scale_axis(change.value);
      // Dead zone: raw 3000 scales to 9 and counts as centred, which also stops the motion below.
      if (std::abs(v) < 10) v = 0;
    } else if (i >= 7) {
      v = change.value != 0 ? 1 : 0;
      if (v == 1) send_action(c.uid, i, 1.0, 0.0, 1.0, 0);
    }
    const auto at = static_cast<std::size_t>(i);
    c.values[at] = v;
    c.last_values[at] = v;
    action_values_[at] = v;
    // The cap bounds the list until the application empties it; later changes still reach
    // action_values_ but are not listed. An action can appear more than once.
    if (changed_actions_.size() < static_cast<std::size_t>(dx_input_action_count)) changed_actions_.push_back(i);
  }
  const double f = speed_factor(c);
  for (int k = 0; k <= 5; ++k) {
    const int v = c.last_values[static_cast<std::size_t>(k)];
    if (v == 0) continue;
    // With v 99, a 20 ms step and f 0.05 this gives 0.099, which the range conversion turns into
    // 0.063; the same push the other way goes out as 64.063.
    double m = v * dt_ms * 0.001 * f;
    if (format_.axis_max > 0) m = m * 63.0 / format_.axis_max;
    // The event's value range carries a negative motion as 64 plus its size.
    if (m < 0) m = 64.0 - m;
    send_action(c.uid, k, m, format_.axis_min, format_.axis_max, 2);
  }
}

// At multiplier 1, a speed axis at 50 gives (50 - 10) * 0.05 = 2 and doubles the base factor,
// while -50 halves it. From -10 to 10 the axis changes nothing.
double dx_input::speed_factor(const controller& c) const {
  const auto found = configurations_.find(c.uid);
  // Reached when the configuration was deleted on the page while its controller stays open; the
  // value equals a base speed of 1.
  if (found == configurations_.end()) return 0.05;
  const dx_config& config = found->second;
  double f = config.sp_ba * 0.05;
  if (config.sp_ax < 0 || config.sp_ax > 5) return f;
  const int a = c.last_values[static_cast<std::size_t>(config.sp_ax)];
  if (a > 10) {
    f *= (a - 10) * config.sp_mu * 0.05;
  } else if (a < -10) {
    const double divisor = (-a - 10) * config.sp_mu * 0.05;
    // A multiplier of 0 stops the motion on this side too, rather than making it endless.
    f = divisor > 0.0 ? f / divisor : 0.0;
  }
  return f;
}

// The two parameters have the names and positions used in get_default_external_event, so change
// both together.
void dx_input::send_action(const std::string& uid, int action, double value, double min, double max, int mode) const {
  mapping::external_event_data event;
  event.add_parameter(std::make_shared<auto_parameter_text>("UID", 0, uid));
  event.add_parameter(std::make_shared<auto_parameter_int>("Action", 1, action, 0, 0, 64));
  event.value = value;
  event.min_value = event.rescale_min = min;
  event.max_value = event.rescale_max = max;
  event.mapping_mode = mode;
  capture_external_event(event);
}

void dx_input::set_camera_list(const std::vector<int>& ids, const std::vector<std::string>& names) {
  camera_ids_ = ids;
  camera_names_ = names;
  // Must run before the flag is cleared, because update_ui refills the "control mode" box only
  // while it is set.
  update_ui();
  camera_list_needed_ = false;
}

mapping::external_event_data dx_input::get_default_external_event() const {
  mapping::external_event_data event;
  event.add_parameter(std::make_shared<auto_parameter_text>("UID", 0, ""));
  event.add_parameter(std::make_shared<auto_parameter_int>("Action", 1, 0, 0, 0, 64));
  return event;
}

}  // namespace oxel::io
