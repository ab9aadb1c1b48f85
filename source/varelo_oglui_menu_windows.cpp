/*
 * Connects windows to the functions that refresh them, by registering one update hook per window
 * id. Hooks whose panel needs the model carry its pointer in the lambda; the others capture
 * nothing.
 */
#include "header/network_monitor.h"
#include "header/settings_window.h"
#include "header/station_panels.h"
#include "header/tool_windows.h"
#include "header/varelo_oglui_menu.h"

// The hooks copy the pointer held in model_ at this moment, not the menu object itself. Assigning
// model_ later does not reach them until this runs again, and the model must outlive every hook
// that captured it.
void varelo_oglui_menu::register_window_updates() {
  oxel::varelo_model* model = model_;
  set_update_hook(menu_windows::station_page_id, [model] { menu_windows::update_station_panel(model); });
  set_update_hook(317, [model] { menu_windows::update_counters(model); });
  set_update_hook(menu_windows::frame_rate_box_id, [model] { menu_windows::update_frame_rate_panel(model); });
  set_update_hook(menu_windows::system_box_id, [model] { menu_windows::update_system_panel(model); });
  set_update_hook(menu_windows::ui_options_box_id, [] { menu_windows::update_ui_options_panel(); });
  set_update_hook(menu_windows::clip_colors_box_id, [model] { menu_windows::update_clip_colors(model); });
  set_update_hook(menu_windows::undo_box_id, [] { menu_windows::update_undo_panel(); });
  set_update_hook(menu_windows::sync_page_id, [model] { menu_windows::update_sync_panel(model); });
  set_update_hook(menu_windows::control_page_id, [model] { menu_windows::update_control_page(model); });
  set_update_hook(menu_windows::output_control_window_id, [model] { menu_windows::update_output_control(model); });
  set_update_hook(menu_windows::network_monitor_window_id, [model] { menu_windows::update_network_monitor(model); });
}
