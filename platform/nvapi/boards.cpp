/*
 * Forwards the free functions to one shared set of boards held in a process-wide slot. A call
 * takes its own reference through current() under the slot's mutex and then runs with the mutex
 * released, so a slow board does not hold up other callers or install_boards. A set replaced
 * during a call lives on until that call drops its reference. Calls already running finish on the
 * old set, later ones reach the new set.
 */
#include "platform/nvapi/boards.h"

#include <algorithm>
#include <mutex>

namespace platform::nvapi {
namespace {

// This host: no NVIDIA board of either kind.
class no_boards final : public boards {
 public:
  status enum_physical_gpus(std::vector<gpu_handle>&) override { return absent; }
  status get_dynamic_pstates(gpu_handle, dynamic_pstates&) override { return absent; }
  status get_thermal_settings(gpu_handle, std::uint32_t, thermal_settings&) override { return absent; }
  status gsync_enum_sync_devices(std::vector<gsync_device>&) override { return absent; }
  status gsync_get_topology(gsync_device, std::vector<gsync_gpu>&, std::vector<gsync_display>&) override {
    return absent;
  }
  status gsync_get_control_parameters(gsync_device, gsync_control_params&) override { return absent; }
  status gsync_set_control_parameters(gsync_device, const gsync_control_params&) override { return absent; }
  status gsync_get_status_parameters(gsync_device, gsync_status_params&) override { return absent; }
  status gsync_set_sync_state_settings(const std::vector<gsync_display>&, std::uint32_t) override {
    return absent;
  }

 private:
  static constexpr status absent = status::nvidia_device_not_found;
};

struct slot {
  std::mutex mutex;
  // Starts filled, and install_boards turns null into a no_boards, so the forwarders can
  // dereference current() without a check.
  std::shared_ptr<boards> installed = std::make_shared<no_boards>();
};

// Built on first use, so a call made during another file's static initialisation still finds a
// constructed slot.
slot& the_slot() {
  static slot s;
  return s;
}

std::shared_ptr<boards> current() {
  slot& s = the_slot();
  std::lock_guard lock(s.mutex);
  return s.installed;
}

}  // namespace

std::shared_ptr<boards> install_boards(std::shared_ptr<boards> installed) {
  if (!installed) installed = std::make_shared<no_boards>();
  slot& s = the_slot();
  std::lock_guard lock(s.mutex);
  // After the swap the parameter holds the former set, which goes back to the caller; passing it
  // to install_boards again restores it.
  std::swap(s.installed, installed);
  return installed;
}

status enum_physical_gpus(std::vector<gpu_handle>& gpus) { return current()->enum_physical_gpus(gpus); }

status get_dynamic_pstates(gpu_handle gpu, dynamic_pstates& out) {
  return current()->get_dynamic_pstates(gpu, out);
}

status get_thermal_settings(gpu_handle gpu, std::uint32_t sensor_index, thermal_settings& out) {
  return current()->get_thermal_settings(gpu, sensor_index, out);
}

status gsync_enum_sync_devices(std::array<gsync_device, max_gsync_devices>& devices, std::uint32_t& count) {
  std::vector<gsync_device> found;
  const status s = current()->gsync_enum_sync_devices(found);
  // On failure neither count nor devices is touched, so the caller must test the status before
  // reading them.
  if (s != status::ok) return s;
  // Handles beyond the array are dropped without an error: with 6 found, count is 4 and the status
  // is still ok.
  count = static_cast<std::uint32_t>(std::min(found.size(), max_gsync_devices));
  // Clears stale handles behind the copied ones: with 2 found, entries 2 and 3 become zero.
  devices.fill(gsync_device{});
  std::copy_n(found.begin(), count, devices.begin());
  return status::ok;
}

status gsync_get_topology(gsync_device device, std::vector<gsync_gpu>& gpus,
                          std::vector<gsync_display>& displays) {
  return current()->gsync_get_topology(device, gpus, displays);
}

status gsync_get_control_parameters(gsync_device device, gsync_control_params& out) {
  return current()->gsync_get_control_parameters(device, out);
}

status gsync_set_control_parameters(gsync_device device, const gsync_control_params& params) {
  return current()->gsync_set_control_parameters(device, params);
}

status gsync_get_status_parameters(gsync_device device, gsync_status_params& out) {
  return current()->gsync_get_status_parameters(device, out);
}

status gsync_set_sync_state_settings(const std::vector<gsync_display>& displays, std::uint32_t flags) {
  return current()->gsync_set_sync_state_settings(displays, flags);
}

}  // namespace platform::nvapi
