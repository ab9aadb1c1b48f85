/*
 * Looks up entry points in the driver's control-panel library at run time and reads the GPU
 * temperature through one of them. Creating the single object runs init_library, which clears the
 * pointers and then lets load fill them; an entry that was not found stays null, so it must be
 * tested before use.
 */
#include <algorithm>
#include <exception>
#include <iostream>

#include "oxel/assert.h"
#include "oxel/gl/nvcpl.h"

namespace oxel::gl {

namespace nv = platform::nvapi;

nvcpl* nvcpl::get_instance() {
  static nvcpl instance;
  return &instance;
}

// Clearing first means a failed reload leaves no pointers from the earlier one. Exceptions stop
// here because the constructor calls this, and one that escaped would come out of get_instance.
void nvcpl::init_library() {
  try {
    nvcpl_lib_ = nullptr;
    get_display_info_ = nullptr;
    get_thermal_settings_ = nullptr;
    dtcfgex_ = nullptr;
    refresh_connected_devices_ = nullptr;
    get_real_connected_devices_string_ = nullptr;
    get_physical_connector_info_ = nullptr;
    load();
  } catch (const std::exception& e) {
    std::cout << "nvcpl::init_library() exception : " << e.what() << std::endl;
  } catch (...) {
    std::cout << "nvcpl::init_library() exception : unknown" << std::endl;
  }
}

void nvcpl::load() {
  nvcpl_lib_ = nv::load_control_panel("nvcpl.dll");
  OXEL_ASSERT(nvcpl_lib_ != 0);
  if (nvcpl_lib_ == nullptr) {
    std::cout << "Unable to load nvcpl.dll" << std::endl;
    return;
  }
  get_display_info_ = nv::find_control_panel_entry(nvcpl_lib_, "NvGetDisplayInfo");
  // The cast is unchecked: the alias must match the library function's real signature and calling
  // convention.
  get_thermal_settings_ = reinterpret_cast<thermal_settings_function>(
      nv::find_control_panel_entry(nvcpl_lib_, "NvCplGetThermalSettings"));
  dtcfgex_ = nv::find_control_panel_entry(nvcpl_lib_, "dtcfgex");
  refresh_connected_devices_ = nv::find_control_panel_entry(nvcpl_lib_, "NvCplRefreshConnectedDevices");
  get_real_connected_devices_string_ =
      nv::find_control_panel_entry(nvcpl_lib_, "NvCplGetRealConnectedDevicesString");
  get_physical_connector_info_ = nv::find_control_panel_entry(nvcpl_lib_, "NvGetPhysicalConnectorInfo");
}

// A null entry covers both a library that did not load and one without this function. Core 61 and
// ambient 40 give 61; a negative core counts as 0, so a successful call never returns -1.
int nvcpl::get_temperature() {
  if (get_thermal_settings_ == nullptr) return -1;
  int core = 0;
  int ambient = 0;
  int upper_limit = 0;
  if (!get_thermal_settings_(0, &core, &ambient, &upper_limit)) return -1;
  return std::max(std::max(core, 0), ambient);
}

}  // namespace oxel::gl
