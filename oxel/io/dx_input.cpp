#include "oxel/io/dx_input.h"

#include <algorithm>
#include <memory>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/mapping/mapping_defs.h"
#include "oxel/singleton.h"
#include "platform/window/joystick.h"

namespace {

oxel::oglui::oglui_interface* toolkit() {
  using oxel::oglui::oglui_interface;
  return oxel::singleton<oglui_interface>::exists() ? oxel::singleton<oglui_interface>::get_instance() : nullptr;
}

}  // namespace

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
    io_module::update();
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
  // The page refresh asked for since the last step.
  io_module::update();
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
  camera_list_changed_ = true;
  if (controlled_camera < 0 && !ids.empty()) controlled_camera = ids.front();
  request_ui_update();
}

void dx_input::set_controllers_enabled(bool on) {
  std::lock_guard lock(module_mutex_);
  enabled_ = on;
}

bool dx_input::are_controllers_enabled() const {
  std::lock_guard lock(module_mutex_);
  return enabled_;
}

void dx_input::build_ui(oxel::oglui::container* parent) {
  namespace oglui = oxel::oglui;
  if (parent == nullptr) return;
  std::lock_guard lock(module_mutex_);
  const int m = parent->get_id();
  oglui_base_id_ = m;
  parent->delete_all_items(false);
  parent->set_margin(8);
  parent->set_spacing(8);
  parent->add_item(new oglui::toggle("enable", m + enable_toggle, enabled_));
  parent->add_item(new oglui::combo("control mode", m + control_mode_combo));
  auto* table = new oglui::widget("", m + controller_table, true, false, true);
  table->set_margin(0);
  table->set_spacing(0);
  parent->add_item(table);
  camera_list_changed_ = true;
  update_ui();
}

void dx_input::update_ui() {
  namespace oglui = oxel::oglui;
  std::lock_guard lock(module_mutex_);
  oglui::oglui_interface* ui = toolkit();
  if (oglui_base_id_ < 0 || ui == nullptr) return;
  if (auto* on = dynamic_cast<oglui::toggle*>(ui->get_item(oglui_base_id_ + enable_toggle, oglui::type_toggle)))
    on->set_value(enabled_);
  auto* cameras = dynamic_cast<oglui::combo*>(ui->get_item(oglui_base_id_ + control_mode_combo, oglui::type_combo));
  if (cameras != nullptr && camera_list_changed_) {
    camera_list_changed_ = false;
    cameras->clear();
    cameras->add_item(oglui::combo_item("no selection", -1));
    for (std::size_t i = 0; i < camera_ids_.size() && i < camera_labels_.size(); ++i)
      cameras->add_item(oglui::combo_item(camera_labels_[i], camera_ids_[i]));
  }
  if (cameras != nullptr) cameras->set_selected_by_id(controlled_camera);
}

void dx_input::on_ui_event(const oxel::oglui::event& e) {
  if (oglui_base_id_ < 0 || e.network_event) return;
  const int offset = e.id - oglui_base_id_;
  if (offset == enable_toggle) {
    set_controllers_enabled(e.b_value);
    update_ui();
  } else if (offset == control_mode_combo) {
    std::lock_guard lock(module_mutex_);
    controlled_camera = e.i_value;
  }
}

oxel::mapping::external_event_data dx_input::get_default_external_event() const {
  oxel::mapping::external_event_data event;
  event.add_parameter(std::make_shared<oxel::auto_parameter_text>("UID", 0, ""));
  event.add_parameter(std::make_shared<oxel::auto_parameter_int>("Action", 1, 0, 0, 0, 64));
  return event;
}
