#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/nvapi/status.h"

// The graphics boards the driver reports (load, temperature) and the frame-lock
// boards that tie their outputs together. This host has neither: unless other
// boards are installed (a simulation), every call answers
// nvidia_device_not_found.
namespace platform::nvapi {

enum class gpu_handle : std::uint64_t {};
enum class gsync_device : std::uint64_t {};

inline constexpr std::size_t max_gsync_devices = 4;
inline constexpr std::uint32_t all_thermal_sensors = 15;

struct utilisation_domain {
  bool present = false;
  std::uint32_t percentage = 0;
};
// Utilisation per engine; domain 0 is the graphics engine.
struct dynamic_pstates {
  std::array<utilisation_domain, 8> domains{};
};

struct thermal_sensor {
  std::int32_t current_temp = 0;  // degrees Celsius
};
struct thermal_settings {
  std::uint32_t count = 0;
  std::array<thermal_sensor, 3> sensors{};
};

// One board output attached to a frame-lock board.
struct gsync_gpu {
  gpu_handle gpu{};
  std::uint32_t connector = 0;
  gpu_handle proxy_gpu{};
  bool synced = false;
};

enum class sync_state : std::uint32_t { unsynced = 0, slave = 1, master = 2 };

struct gsync_display {
  std::uint32_t display_id = 0;
  bool masterable = false;
  sync_state state = sync_state::unsynced;
};

enum class sync_source : std::uint32_t { vsync = 0, house_sync = 1 };

struct gsync_control_params {
  std::uint32_t polarity = 0;
  std::uint32_t video_mode = 0;
  std::uint32_t interval = 0;
  sync_source source = sync_source::vsync;
};

struct gsync_status_params {
  std::uint32_t refresh_rate = 0;
  std::array<std::uint32_t, 2> rj45_io{};
  std::array<std::uint32_t, 2> rj45_ethernet{};
  std::uint32_t house_sync_incoming = 0;  // 1/10000 Hz
  bool house_sync = false;                // a house-sync signal is present
};

// What a set of boards answers. Implementations must be callable from any thread.
class boards {
 public:
  virtual ~boards() = default;
  virtual status enum_physical_gpus(std::vector<gpu_handle>& gpus) = 0;
  virtual status get_dynamic_pstates(gpu_handle gpu, dynamic_pstates& out) = 0;
  virtual status get_thermal_settings(gpu_handle gpu, std::uint32_t sensor_index, thermal_settings& out) = 0;
  virtual status gsync_enum_sync_devices(std::vector<gsync_device>& devices) = 0;
  virtual status gsync_get_topology(gsync_device device, std::vector<gsync_gpu>& gpus,
                                    std::vector<gsync_display>& displays) = 0;
  virtual status gsync_get_control_parameters(gsync_device device, gsync_control_params& out) = 0;
  virtual status gsync_set_control_parameters(gsync_device device, const gsync_control_params& params) = 0;
  virtual status gsync_get_status_parameters(gsync_device device, gsync_status_params& out) = 0;
  virtual status gsync_set_sync_state_settings(const std::vector<gsync_display>& displays,
                                               std::uint32_t flags) = 0;
};

// Installs the boards the layer talks to (null: this host's, none) and returns
// the ones they replace.
std::shared_ptr<boards> install_boards(std::shared_ptr<boards> installed);

status enum_physical_gpus(std::vector<gpu_handle>& gpus);
status get_dynamic_pstates(gpu_handle gpu, dynamic_pstates& out);
status get_thermal_settings(gpu_handle gpu, std::uint32_t sensor_index, thermal_settings& out);
// At most max_gsync_devices handles.
status gsync_enum_sync_devices(std::array<gsync_device, max_gsync_devices>& devices, std::uint32_t& count);
status gsync_get_topology(gsync_device device, std::vector<gsync_gpu>& gpus,
                          std::vector<gsync_display>& displays);
status gsync_get_control_parameters(gsync_device device, gsync_control_params& out);
status gsync_set_control_parameters(gsync_device device, const gsync_control_params& params);
status gsync_get_status_parameters(gsync_device device, gsync_status_params& out);
status gsync_set_sync_state_settings(const std::vector<gsync_display>& displays, std::uint32_t flags);

}  // namespace platform::nvapi
