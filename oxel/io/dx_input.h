#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/io/dx_input_actions.h"
#include "oxel/io/io_module.h"
#include "oxel/mapping/mappable_object.h"

namespace platform::window {
class joystick;
}

namespace oxel::io {

// The saved settings of one controller, kept by its uid.
struct dx_config {
  std::string name;
  std::string uid;
  // Scales every axis event.
  double sp_ba = 1.0;
  // How strongly the speed axis changes the speed.
  double sp_mu = 1.0;
  // The axis (0 to 5) that modulates the speed; -1 none.
  int sp_ax = -1;
  // The scene object flown by this controller ("Controlled POV"); -1 none.
  int sg_id = -1;
  bool on = true;
  // Found by the last enumeration; never saved.
  bool present = false;

  void write_xml(std::ostream& out) const;
  // After its opening tag was taken: the fields in any order up to the closing tag.
  void read_xml(std::istream& in);
};

// The game controller module: up to 8 attached controllers, each read
// through the 17 actions of the action map (six axes, one hat, ten buttons).
// Button presses and axis deflections go to the mapping manager as events of
// the source "DirectInput"; the application flies the selected camera with
// the module-wide action values. Main thread only.
class dx_input : public io_module, public mappable_object {
 public:
  static constexpr int module_type = 20;
  static constexpr std::size_t max_controllers = 8;
  // Buffered events read per controller and update.
  static constexpr std::size_t events_per_update = 10;
  // Item offsets of the page from its base id.
  static constexpr int enable_toggle = 2;
  static constexpr int control_mode_combo = 4;
  static constexpr int controller_table = 6;
  static constexpr int name_label = 7;
  static constexpr int speed_axis_combo = 10;
  static constexpr int speed_base_slider = 11;
  static constexpr int speed_multiplier_slider = 12;
  static constexpr int status_label = 13;
  static constexpr int delete_entry = 14;
  static constexpr int controlled_pov_combo = 15;

  dx_input();
  ~dx_input() override;

  int get_type() const override { return module_type; }
  std::string get_name() const override { return io_module::get_name(); }
  // The template of a new mapping: an empty "UID", "Action" 0.
  mapping::external_event_data get_default_external_event() const override;

  // Polls every open controller (the host once per step, the application once
  // more); it does not take the base's update.
  void update() override;
  // Releases and opens the attached controllers again, whatever "enable" says.
  void reset() override;
  void build_ui(oglui::container* parent) override;
  void update_ui() override;
  void on_ui_event(const oglui::event& e) override;
  std::istream& read_xml(std::istream& in) override;
  std::ostream& write_xml(std::ostream& out) override;

  bool are_controllers_enabled() const { return enabled_; }
  // -1 until the page is built.
  int get_base_id() const { return oglui_base_id_; }
  std::size_t get_controller_count() const { return controllers_.size(); }
  // The uids of the open controllers in their order.
  std::vector<std::string> get_controller_uids() const;
  const std::map<std::string, dx_config>& get_configurations() const { return configurations_; }

  // The application's side: the cameras offered on the page, the one chosen
  // ("control mode"), and the value of the latest event of each action
  // across the controllers with the actions changed since it last emptied
  // the list (in event order, at most one list of 17).
  bool is_camera_list_needed() const { return camera_list_needed_; }
  void set_camera_list(const std::vector<int>& ids, const std::vector<std::string>& names);
  // The id of the scene object the controllers fly, -1 none: the page's
  // "control mode" sets it, <sel> saves it, the camera step reads it.
  int get_selection() const { return selection_; }
  void set_selection(int id) { selection_ = id; }
  const std::array<int, dx_input_action_count>& get_action_values() const { return action_values_; }
  std::vector<int>& get_changed_actions() { return changed_actions_; }
  // Axis action 0 to 5 on -99..99; 0 for any other index.
  int get_axis(int index) const;

  // A raw axis -32768..32767 on the action format's range, rounded.
  static int scale_axis(int raw);

 private:
  struct controller;

  void initialise();
  void release();
  void poll(controller& c, double dt_ms);
  void send_action(const std::string& uid, int action, double value, double min, double max, int mode) const;
  // The factor of a controller's axis events (its speed settings and axis).
  double speed_factor(const controller& c) const;
  void rebuild_table(oglui::container* table);

  int oglui_base_id_ = -1;
  bool enabled_ = false;
  dx_input_action_format format_;
  std::vector<std::unique_ptr<controller>> controllers_;
  std::vector<int> camera_ids_;
  std::vector<std::string> camera_names_;
  bool camera_list_needed_ = true;
  // The table shows configurations or a status that changed since it was built.
  bool table_outdated_ = true;
  int selection_ = -1;
  std::array<int, dx_input_action_count> action_values_{};
  std::vector<int> changed_actions_;
  std::map<std::string, dx_config> configurations_;
  bool clock_started_ = false;
  std::uint32_t previous_update_ms_ = 0;
};

}  // namespace oxel::io
