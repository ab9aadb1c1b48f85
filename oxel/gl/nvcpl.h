#pragma once

#include "platform/nvapi/control_panel.h"

namespace oxel::gl {

// The driver's older control-panel library, used only for the GPU temperature
// on systems whose driver interface cannot report it.
class nvcpl {
 public:
  // The one object, created (and its library loaded) on the first call; the
  // first call must come from one thread.
  static nvcpl* get_instance();

  // Forgets the entry points and loads the library again; a failure is
  // written on the console.
  void init_library();
  // The core temperature (at least 0) or the ambient one, whichever is larger;
  // -1 when the library cannot tell.
  int get_temperature();

  bool is_loaded() const { return nvcpl_lib_ != nullptr; }

 private:
  nvcpl() { init_library(); }
  void load();

  using thermal_settings_function = bool (*)(unsigned monitor, int* core, int* ambient, int* upper_limit);

  platform::nvapi::control_panel_library* nvcpl_lib_ = nullptr;
  platform::nvapi::control_panel_entry get_display_info_ = nullptr;
  thermal_settings_function get_thermal_settings_ = nullptr;
  platform::nvapi::control_panel_entry dtcfgex_ = nullptr;
  platform::nvapi::control_panel_entry refresh_connected_devices_ = nullptr;
  platform::nvapi::control_panel_entry get_real_connected_devices_string_ = nullptr;
  platform::nvapi::control_panel_entry get_physical_connector_info_ = nullptr;
};

}  // namespace oxel::gl
