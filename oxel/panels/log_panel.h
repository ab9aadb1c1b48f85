#pragma once

// Ids of the "Logs" panel that the log manager fills (log_manager::fill_oglui).
namespace oxel::log_panel {

// The id and size of the floating "Logs" widget the application creates.
inline constexpr int widget_id = 120237000;
inline constexpr int widget_width = 768;
inline constexpr int widget_height = 300;

// Item ids relative to the panel's widget id.
enum item_offset : int {
  options = 1,
  modules = 2,
  errors = 3,
  warnings = 4,
  infos = 5,
  recent_errors = 7,
  show_errors = 8,
  messages = 9,
  auto_show_errors = 15,
  auto_show_warnings = 16,
  clear_logs = 17,
};

// Height of one message line of the list.
inline constexpr int message_height = 20;

}  // namespace oxel::log_panel
