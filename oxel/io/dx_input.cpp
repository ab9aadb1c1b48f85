#include "oxel/io/dx_input.h"

#include <algorithm>

#include "platform/window/joystick.h"

double dx_input::scale_axis(int raw) {
  const int clamped = std::clamp(raw, -32768, 32767);
  // Both ends reach their bound: -32768 gives -100 and 32767 gives 100.
  return clamped < 0 ? clamped * 100.0 / 32768.0 : clamped * 100.0 / 32767.0;
}

int dx_input::get_axis(int index) const {
  const double axes[] = {truck, dolly, pan, tilt};
  if (index < 0 || index > 3) return 0;
  const int value = static_cast<int>(axes[index]);
  return value > -10 && value < 10 ? 0 : value;
}

void dx_input::update() {
  const platform::window::joystick_state state = platform::window::read_joystick();
  if (!state.connected) {
    truck = dolly = pan = tilt = speed = 0.0;
    boost = false;
    held_.clear();
    action_values.fill(0);
    return;
  }
  update_actions(state);
  double* axes[] = {&truck, &dolly, &pan, &tilt, &speed};
  for (std::size_t a = 0; a < 5; ++a) *axes[a] = a < state.axes.size() ? scale_axis(state.axes[a]) : 0.0;
  held_.resize(state.buttons.size(), false);
  for (std::size_t b = 0; b < state.buttons.size(); ++b) {
    if (state.buttons[b] && !held_[b]) button_events.push_back(static_cast<int>(b));
    held_[b] = state.buttons[b];
  }
  boost = boost_button < static_cast<int>(state.buttons.size()) && state.buttons[boost_button];
}

void dx_input::update_actions(const platform::window::joystick_state& state) {
  for (const dx_input_action& action : dx_input_actions) {
    const dx_input_control control = get_dx_input_control(action.semantic);
    const auto index = static_cast<std::size_t>(control.index);
    int value = 0;
    switch (control.kind) {
      case dx_input_control::axis: value = index < state.axes.size() ? state.axes[index] : 0; break;
      case dx_input_control::hat: value = index < state.hats.size() ? state.hats[index] : -1; break;
      case dx_input_control::button: value = index < state.buttons.size() && state.buttons[index] ? 1 : 0; break;
      case dx_input_control::none: break;
    }
    int& stored = action_values[action.app_data];
    if (control.kind == dx_input_control::button && value == 1 && stored == 0)
      action_events.push_back(static_cast<int>(action.app_data));
    stored = value;
  }
}

void dx_input::set_camera_list(const std::vector<int>& ids, const std::vector<std::string>& labels) {
  camera_ids_ = ids;
  camera_labels_ = labels;
  wants_camera_list_ = false;
  if (controlled_camera < 0 && !ids.empty()) controlled_camera = ids.front();
}
