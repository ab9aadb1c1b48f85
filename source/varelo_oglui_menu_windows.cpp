#include "header/about_window.h"
#include "header/menu_window_refresh.h"
#include "header/network_monitor.h"
#include "header/settings_window.h"
#include "header/station_panels.h"
#include "header/tool_windows.h"
#include "header/varelo_oglui_menu.h"

void varelo_oglui_menu::create_windows() {
  menu_windows::create_settings_window(model_);
  menu_windows::create_auto_import_window();
  menu_windows::create_output_control_window(model_);
  menu_windows::create_network_monitor_window();
  create_logs_window();
  menu_windows::create_code_profiler_window();
  menu_windows::create_texture_explorer_window();
  menu_windows::create_about_window();
  menu_windows::update_frame_rate_panel(model_);
}

namespace menu_windows {

void update_window(oxel::varelo_model* model, int item_id) {
  switch (item_id) {
    case output_control_window_id:
      update_output_control(model);
      break;
    case network_monitor_window_id:
      update_network_monitor(model);
      break;
    case 317:
      update_counters(model);
      break;
    case station_page_id:
      update_station_panel(model);
      break;
    case frame_rate_box_id:
      update_frame_rate_panel(model);
      break;
    case sync_page_id:
      update_sync_panel(model);
      break;
    case control_page_id:
      update_control_page(model);
      break;
    default:
      break;
  }
}

void update_all_windows(oxel::varelo_model* model) {
  update_station_panel(model);
  update_counters(model);
  update_frame_rate_panel(model);
  update_system_panel(model);
  update_ui_options_panel();
  update_clip_colors(model);
  update_undo_panel();
  update_sync_panel(model);
  update_control_page(model);
  update_output_control(model);
  update_network_monitor(model);
}

}  // namespace menu_windows
