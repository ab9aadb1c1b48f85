#pragma once

#include <array>
#include <string>
#include <vector>

#include "oxel/io/dx_input_actions.h"
#include "oxel/io/io_module.h"
#include "oxel/mapping/mappable_object.h"
#include "platform/window/joystick.h"

// The joystick I/O module, reached through its singleton. It reads the first
// joystick of the system: axes 0 to 3 fly the camera (truck, dolly, pan,
// tilt), axis 4 sets the speed, button 0 is the boost button, and every
// button pressed since the last frame is queued by its number. Its page of
// the I/O Manager switches it on and off and chooses the camera it flies.
class dx_input : public oxel::io::io_module, public oxel::mappable_object {
 public:
  static constexpr int boost_button = 0;
  static constexpr int recentre_button = 10;
  static constexpr int module_type = 20;
  // Item offsets of the page from its base id.
  static constexpr int enable_toggle = 2;
  static constexpr int control_mode_combo = 4;
  static constexpr int controller_table = 6;

  dx_input() = default;
  dx_input(const dx_input&) = delete;
  dx_input& operator=(const dx_input&) = delete;

  int get_type() const override { return module_type; }
  // Mapping source "DirectInput": events are a controller's UID and an action.
  std::string get_name() const override { return io_module::get_name(); }
  oxel::mapping::external_event_data get_default_external_event() const override;
  // The page's "enable" switch (the module's own, not the host's active flag).
  void set_controllers_enabled(bool on);
  bool are_controllers_enabled() const;
  // The page: the toggle "enable", the combo "control mode" (the camera
  // flown, "no selection" first) and the untitled controller table, then
  // filled by update_ui. The page's id becomes the base id.
  void build_ui(oxel::oglui::container* parent) override;
  void update_ui() override;
  void on_ui_event(const oxel::oglui::event& e) override;
  // -1 until the page is built.
  int get_base_id() const { return oglui_base_id_; }

  // A raw axis value -32768..32767 as -100..100.
  static double scale_axis(int raw);
  // Axis 0 to 3 (truck, dolly, pan, tilt) as a whole number -100..100; 0
  // below 10 in magnitude, and for any other index.
  int get_axis(int index) const;
  // Reads the joystick: the axes, the boost button and the new button
  // presses; then the page refresh asked for. The host runs it once per
  // step, the camera navigation once more.
  void update() override;

  // Set until the module received the list of cameras it can fly.
  bool wants_camera_list() const { return wants_camera_list_; }
  // The cameras by id and label; the first one is flown when none is chosen.
  void set_camera_list(const std::vector<int>& ids, const std::vector<std::string>& labels);
  const std::vector<int>& get_camera_ids() const { return camera_ids_; }
  int controlled_camera = -1;

  double truck = 0.0;
  double dolly = 0.0;
  double pan = 0.0;
  double tilt = 0.0;
  double speed = 0.0;
  bool boost = false;
  // Button numbers pressed since the caller last emptied the list.
  std::vector<int> button_events;
  // Button 10 may recentre a headset.
  bool allow_recentre = true;

  // The controls read through the action map, by action index
  // (`dx_input_action_names`): raw axis values, the hat in hundredths of a
  // degree (-1 centred), buttons 0 or 1; 0 for a control the joystick lacks.
  std::array<int, dx_input_action_count> action_values{};
  // Button actions (7 to 16) pressed since the caller last emptied the list.
  std::vector<int> action_events;

 private:
  void update_actions(const platform::window::joystick_state& state);

  int oglui_base_id_ = -1;
  bool enabled_ = false;
  // The camera list changed since the combo was filled.
  bool camera_list_changed_ = true;
  bool wants_camera_list_ = true;
  std::vector<int> camera_ids_;
  std::vector<std::string> camera_labels_;
  std::vector<bool> held_;
};
