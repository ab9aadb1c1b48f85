#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace oxel {
class varelo_model;
}
class views;

// The keyboard, mouse and toolkit controller. So far it is wired to the
// model and the views, shows or hides the user interface, and reads and
// writes the toolkit's settings and workspaces.
class varelo_controller {
 public:
  varelo_controller() = default;
  varelo_controller(const varelo_controller&) = delete;
  varelo_controller& operator=(const varelo_controller&) = delete;

  void set_model(oxel::varelo_model* model) { model_ = model; }
  void set_view(views* view) { view_ = view; }
  oxel::varelo_model* get_model() const { return model_; }
  views* get_view() const { return view_; }
  // Start-up of the controller's own services (shortcuts, I/O modules come later).
  void init() { initialized_ = true; }
  bool is_initialized() const { return initialized_; }
  // Shows or hides the toolkit's whole interface.
  void set_gui_visible(bool visible);
  // The per-frame update (joystick navigation comes with the headset views).
  void update() { ++updates_; }
  int get_updates() const { return updates_; }
  // While the toolkit's interface is shown, applies or stores workspace `index`.
  void read_workspace(int index);
  void write_workspace(int index);
  // The toolkit's settings file; a missing file gives the console line
  // "error: \nunable to find file : " + path. False when not read.
  bool read_toolkit_settings(const std::string& path);
  bool write_toolkit_settings(std::ostream& out);
  // Refresh of one interface part; the parts come with their panels.
  void refresh_interface(int item_id) { refreshed_.push_back(item_id); }
  const std::vector<int>& get_refreshed_interfaces() const { return refreshed_; }
  void clear_refreshed_interfaces() { refreshed_.clear(); }

 private:
  oxel::varelo_model* model_ = nullptr;
  views* view_ = nullptr;
  bool initialized_ = false;
  int updates_ = 0;
  std::vector<int> refreshed_;
};
