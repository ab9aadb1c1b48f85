/*
 * Wraps the driver interface in calls that turn failures into plain results: an empty string, -1,
 * false or a status. The constructor opens one settings session, which the profile and setting
 * queries share and the destructor closes. Those queries load the settings into the session before
 * they look anything up, while the load and temperature queries bypass the session and walk the
 * physical GPUs.
 */
#include "oxel/gl/nvapi_wrapper.h"

#include <algorithm>
#include <vector>

#include "oxel/log_stream.h"
#include "oxel/string_utils.h"
#include "platform/nvapi/boards.h"
#include "platform/nvapi/driver.h"

namespace oxel::gl {

namespace nv = platform::nvapi;

namespace {

const char* const channel = "nvapi";

void warn(const char* text) { log_warning.begin_message(channel) << text << log_end; }

}  // namespace

// Either failure returns before valid_ is set, so the object still exists but is_valid() is false
// and the GPU load and temperature queries answer -1 at once.
nvapi_wrapper::nvapi_wrapper() {
  if (nv::initialize() != nv::status::ok) {
    log_error.begin_message(channel) << "nvapi_wrapper::nvapi_wrapper : NvAPI_Initialize failed." << log_end;
    return;
  }
  if (nv::drs_create_session(session_) != nv::status::ok) {
    log_error.begin_message(channel) << "nvapi_wrapper::nvapi_wrapper : NvAPI_DRS_CreateSession failed."
                                     << log_end;
    return;
  }
  valid_ = true;
}

nvapi_wrapper::~nvapi_wrapper() {
  if (nv::drs_destroy_session(session_) != nv::status::ok)
    warn("nvapi_wrapper::~nvapi_wrapper : NvAPI_DRS_DestroySession failed.");
  session_ = nullptr;
}

std::string nvapi_wrapper::get_driver_version() {
  std::uint32_t version = 0;
  std::string branch;
  if (nv::get_driver_and_branch_version(version, branch) != nv::status::ok) {
    warn("nvapi_wrapper::get_driver_version : NvAPI_SYS_GetDriverAndBranchVersion failed.");
    return "";
  }
  return branch + " - " + std::to_string(version);
}

// Loading comes first because the profile is looked up in the session's loaded settings. A failure
// to find the global profile gives an empty name without a warning, as does end_enumeration.
std::string nvapi_wrapper::get_global_profiles() {
  if (nv::drs_load_settings(session_) != nv::status::ok) {
    warn("nvapi_wrapper::get_global_profiles : NvAPI_DRS_LoadSettings failed.");
    return "";
  }
  nv::profile global = nullptr;
  if (nv::drs_get_current_global_profile(session_, global) != nv::status::ok) return "";
  std::wstring name;
  const nv::status s = nv::drs_get_profile_name(session_, global, name);
  if (s != nv::status::ok) {
    if (s != nv::status::end_enumeration) warn("nvapi_wrapper::get_global_profiles : NvAPI_DRS_EnumProfiles failed.");
    return "";
  }
  return string_utils::to_narrow(name);
}

// Loads the settings on every call, so the answer does not rest on an earlier load. `value` is
// written only on success and otherwise keeps what the caller put there.
nv::status nvapi_wrapper::set_driver_setting(std::uint32_t setting_id, std::uint32_t& value) {
  nv::status s = nv::drs_load_settings(session_);
  if (s != nv::status::ok) {
    warn("nvapi_wrapper::set_driver_setting : NvAPI_DRS_LoadSettings failed.");
    return report_status(s);
  }
  nv::profile global = nullptr;
  s = nv::drs_get_current_global_profile(session_, global);
  if (s != nv::status::ok) {
    warn("nvapi_wrapper::set_driver_setting : NvAPI_DRS_GetCurrentGlobalProfile failed.");
    return report_status(s);
  }
  std::uint32_t current = 0;
  s = nv::drs_get_setting(session_, global, setting_id, current);
  // A setting that the profile lacks is an ordinary answer, so it is returned without a warning.
  if (s == nv::status::setting_not_found) return s;
  if (s != nv::status::ok) {
    warn("nvapi_wrapper::set_driver_setting : NvAPI_DRS_GetSetting failed.");
    return report_status(s);
  }
  value = current;
  return nv::status::ok;
}

// A missing setting or a failed read counts as off, the same as any stored value other than 1.
bool nvapi_wrapper::is_triple_buffering_enabled() {
  std::uint32_t value = 0;
  return set_driver_setting(ogl_triple_buffer_id, value) == nv::status::ok && value == 1;
}

// GPUs that do not answer are skipped. The maximum starts at 0, so if the GPUs can be listed but
// none answers, the result is 0, not -1. Loads of 35 and 80 give 80.
double nvapi_wrapper::get_gpu_usage() {
  if (!valid_) return -1.0;
  std::vector<nv::gpu_handle> gpus;
  if (nv::enum_physical_gpus(gpus) != nv::status::ok) return -1.0;
  double usage = 0.0;
  for (const nv::gpu_handle gpu : gpus) {
    nv::dynamic_pstates pstates;
    if (nv::get_dynamic_pstates(gpu, pstates) != nv::status::ok) continue;
    usage = std::max(usage, static_cast<double>(pstates.domains[0].percentage));
  }
  return usage;
}

int nvapi_wrapper::get_gpu_temperature() {
  if (!valid_) return -1;
  std::vector<nv::gpu_handle> gpus;
  if (nv::enum_physical_gpus(gpus) != nv::status::ok) return -1;
  int temperature = -1;
  for (const nv::gpu_handle gpu : gpus) {
    nv::thermal_settings thermal;
    if (nv::get_thermal_settings(gpu, nv::all_thermal_sensors, thermal) != nv::status::ok) continue;
    // The driver's count is limited to the array's size, so the loop cannot read past the sensors
    // there is room for.
    const std::uint32_t sensors = std::min<std::uint32_t>(thermal.count, thermal.sensors.size());
    for (std::uint32_t i = 0; i < sensors; ++i) temperature = std::max(temperature, thermal.sensors[i].current_temp);
  }
  return temperature;
}

nv::status nvapi_wrapper::report_status(nv::status s) {
  if (s != nv::status::ok)
    log_warning.begin_message(channel) << "nvapi_wrapper - error : " << nv::get_error_message(s) << log_end;
  return s;
}

}  // namespace oxel::gl
