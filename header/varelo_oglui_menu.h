#pragma once

#include <functional>
#include <map>

namespace oxel {
class varelo_model;
namespace oglui {
class contextual_menu;
class menu_bar;
class status_bar;
}  // namespace oglui
}  // namespace oxel

// The menu object of the controller: the menu bar with its menus, the status
// bar and the application's tool windows, built once at start-up and then
// refreshed by item id. The toolkit owns everything built here once it is
// registered; the menus only post events, the model's commands act on them.
class varelo_oglui_menu {
 public:
  // Item ids of the bars and of the menus (each menu opens a block of 500 ids).
  static constexpr int menu_bar_item = 295;
  static constexpr int status_bar_item = 316;
  static constexpr int file_menu = 130001000;
  static constexpr int system_menu = 130001500;
  static constexpr int show_menu = 130002000;
  static constexpr int tools_menu = 130002500;
  static constexpr int monitoring_menu = 130003500;
  static constexpr int view_menu = 130004000;
  static constexpr int canvas_view_menu = 130004500;
  static constexpr int workspaces_menu = 130005000;
  static constexpr int workspaces_save_menu = 130005005;
  static constexpr int help_menu = 130005500;
  static constexpr int anonymous_item = -999999999;
  // The File menu's entry that imports only the show of another project file.
  static constexpr int import_show_data_item = 130001009;
  // The advanced-options window's base id.
  static constexpr int advanced_options_base = 120215000;

  void set_model(oxel::varelo_model* model) { model_ = model; }
  oxel::varelo_model* get_model() const { return model_; }

  // Called once by the controller after its key shortcuts are registered, so
  // that every entry shows the text of its shortcut; builds the windows.
  void init();
  // The menu bar, then the tool windows in their fixed order; a window that
  // exists already is not built again.
  void create_windows();
  // The menu bar (File, System, Show, View, Help) at the top of the screen and
  // the status bar ("Ready") at the bottom, both spanning the screen.
  void create_menu_bar();
  // The window that lists every registered key shortcut by context, built
  // once and hidden (the controller builds it once its shortcuts are in).
  void create_shortcut_keys_window();
  // Builds the "Logs" window, filled by the log manager, once.
  void create_logs_window();
  // The "Logs" entry: a hidden window, or one behind another, comes to the
  // front; the front one is hidden. False when there is no Logs window.
  static bool toggle_logs_window();

  // The configuration's "Advanced Options" window with its items numbered
  // from the base id, built once and hidden.
  void create_advanced_options_window(int base_id);
  // Shows the configuration's current values in the window.
  static void update_advanced_options_window();
  // An event of the window's ids: the configuration takes the value; its base
  // id (Ctrl+Shift+Alt+F7) brings the window forward, or hides it in front.
  // False for an id that is not the window's.
  static bool on_advanced_options_event(int item_id, bool bool_value, double double_value);

  // Refreshes one window chosen by its item id (8 output control, 15 network
  // monitor, 317 counters, 10003008 station page, 10003035 frame rate,
  // 10003200 sync page, 10003300 control page, 120237000 log panel); any
  // other id, or a window that is missing, changes nothing.
  void update(int item_id);
  // Refreshes every window in the fixed order of `update_all_order`.
  void update_all();
  // The refresh of a window built by its own file, registered under the id
  // that `update` or `update_all` names it by; an empty hook removes it.
  void set_update_hook(int item_id, std::function<void()> hook);
  // Refreshed by update_all, in this order: station page, counters, frame
  // rate, system panel (278), adapter combo (331), UI options (301), clip
  // colours (400), undo panel (601), sync, control, output control, log
  // panel, network monitor, advanced options (120215000).
  static const int update_all_order[14];

 private:
  void run_update(int item_id);
  // Registers the refreshes of the windows built by their own files
  // (varelo_oglui_menu_windows.cpp).
  void register_window_updates();

  oxel::varelo_model* model_ = nullptr;
  std::map<int, std::function<void()>> update_hooks_;
};
