#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "header/undo_stack_window.h"
#include "header/varelo_oglui_menu.h"
#include "oxel/gl/ui/oglui/event.h"

namespace oxel {
class varelo_model;
namespace oglui {
class widget;
}
}  // namespace oxel
namespace platform::window {
struct event;
}
class views;

// The window messages the controller takes, by their Windows numbers. The
// main window turns its platform events into these (see
// `varelo_controller::to_window_message`).
namespace window_message {
inline constexpr int key_down = 256;
inline constexpr int key_up = 257;
inline constexpr int character = 258;
inline constexpr int sys_key_down = 260;
inline constexpr int sys_key_up = 261;
inline constexpr int mouse_move = 512;
inline constexpr int left_button_down = 513;
inline constexpr int left_button_up = 514;
inline constexpr int left_button_double_click = 515;
inline constexpr int right_button_down = 516;
inline constexpr int right_button_up = 517;
inline constexpr int right_button_double_click = 518;
inline constexpr int middle_button_down = 519;
inline constexpr int middle_button_up = 520;
inline constexpr int middle_button_double_click = 521;
inline constexpr int mouse_wheel = 522;
// Button flags of a mouse message.
inline constexpr unsigned left_button_flag = 0x0001;
inline constexpr unsigned right_button_flag = 0x0002;
inline constexpr unsigned middle_button_flag = 0x0010;
}  // namespace window_message

// The keyboard, mouse and toolkit controller: it registers the program's key
// shortcuts, installs the toolkit's application callbacks, turns the main
// window's key and mouse messages into toolkit input (with the lock and sleep
// chords), and reads and writes the toolkit's settings and workspaces.
class varelo_controller {
 public:
  // Item ids the controller posts or redirects to.
  static constexpr int lock_state_item = 10003024;
  static constexpr int canvas_background_item = -999999998;
  static constexpr int scene_view_item = 120000032;
  static constexpr int show_view_item = 20000127;
  static constexpr int show_id_base = 20000000;
  static constexpr int scene_editor_id_base = 120000000;
  static constexpr int io_host_id_base = 10147000;
  // The beacons' module among the I/O modules (its row "ostrel_config_interface").
  static constexpr int ostrel_module_offset = 15000;
  // The video inputs' manager (its row "input_device_manager").
  static constexpr int input_device_module_offset = 5000;
  static constexpr int dx_input_module_offset = 19000;
  static constexpr int matrix_switcher_module_offset = 9000;
  static constexpr int network_switch_module_offset = 12000;
  static constexpr int mapping_manager_item = 10500001;
  static constexpr int shadow_id_base = 120500000;
  static constexpr int undo_stack_id_base = 120300000;
  static constexpr int color_correction_id_base = 120312001;
  static constexpr int cue_editor_id_base = 70000;

  varelo_controller() = default;
  ~varelo_controller();
  varelo_controller(const varelo_controller&) = delete;
  varelo_controller& operator=(const varelo_controller&) = delete;

  void set_model(oxel::varelo_model* model) {
    model_ = model;
    menu_.set_model(model);
  }
  varelo_oglui_menu& get_menu() { return menu_; }
  void set_view(views* view) { view_ = view; }
  oxel::varelo_model* get_model() const { return model_; }
  views* get_view() const { return view_; }
  // Registers the shortcuts and the toolkit callbacks, builds the windows of
  // the show, the I/O modules, the mapping manager, the 3D editor, the menus,
  // colour correction, the cue editor, the undo stack, the shortcut list and
  // the input recording, and hides every top-level container (the project's
  // workspace shows them again).
  void init();
  bool is_initialized() const { return initialized_; }
  // The program's built-in key shortcuts, in their fixed order.
  static void register_key_shortcuts();
  // Shows or hides the toolkit's whole interface.
  void set_gui_visible(bool visible);
  // The per-frame update: the joystick flies its camera (camera_navigation.cpp).
  void update();
  int get_updates() const { return updates_; }

  // ---- Toolkit callbacks ----
  // The application event callback: the toolkit's own settings, then the model.
  bool on_event(oxel::oglui::event& e);
  // Mouse messages that no item took: the canvas background and the show's
  // 3D views go to the scene's view item; then to the model.
  void on_mouse_report(const oxel::oglui::mouse_event& e);
  // The current value of a slider or field; true when the event's value was filled.
  bool on_value_query(oxel::oglui::event& e);
  // Registers the I/O modules with the model's host, in their fixed order.
  void register_io_modules();
  // The windows of the mapping manager, the I/O host, the 3D editor and the
  // input recording, each built once (empty frames until their panels exist;
  // the 3D editor's holds the scene presets' panels).
  void create_subsystem_windows();
  // The scene presets' panels of the 3D editor's window, numbered from the
  // editor's base + 500, and their refresh from the project's scene.
  void refresh_scene_editor();
  // The Show menu's Timeline, File Manager and Keyframe Editor entries check,
  // show and hide the show's windows through the show's queries.
  void register_show_menu_windows();

  // ---- Window messages ----
  // A key or character message: the lock (Ctrl+left Alt+left Shift+F11) and
  // sleep (+F12) chords, else the toolkit; a key the toolkit did not use goes
  // to the keyboard mapping source (unless a modal box holds the shortcuts
  // back). The result is not used.
  int on_key(int message, int key);
  // A mouse message at (x, y) in window pixels; ignored while locked or asleep.
  int on_mouse(int message, unsigned button_flags, int x, int y, int wheel_delta);
  // The window message of a platform event; false for other events.
  static bool to_window_message(const platform::window::event& in, int& message, int& key,
                                unsigned& button_flags);

  // While the toolkit's interface is shown, applies or stores workspace `index`.
  void read_workspace(int index);
  void write_workspace(int index);
  // The toolkit's settings file; a missing file gives the console line
  // "error: \nunable to find file : " + path. False when not read.
  bool read_toolkit_settings(const std::string& path);
  bool write_toolkit_settings(std::ostream& out);
  // Refresh of one interface part; the parts come with their panels.
  void refresh_interface(int item_id) {
    // Asked every frame: only the latest requests are kept.
    if (refreshed_.size() >= max_kept_refreshes) refreshed_.erase(refreshed_.begin(), refreshed_.begin() + max_kept_refreshes / 2);
    refreshed_.push_back(item_id);
    menu_.update(item_id);
    if (item_id == scene_editor_id_base) refresh_scene_editor();
  }
  static constexpr std::size_t max_kept_refreshes = 256;
  const std::vector<int>& get_refreshed_interfaces() const { return refreshed_; }
  void clear_refreshed_interfaces() { refreshed_.clear(); }
  // The windows that follow a model of their own each frame (the undo stack's).
  void update_windows() { undo_window_.refresh(); }

 private:
  oxel::varelo_model* model_ = nullptr;
  views* view_ = nullptr;
  varelo_oglui_menu menu_;
  bool initialized_ = false;
  int updates_ = 0;
  std::vector<int> refreshed_;
  undo_stack_window undo_window_;
};
