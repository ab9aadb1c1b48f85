#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "oxel/threading/timer.h"
#include "platform/nvapi/boards.h"

namespace oxel::gl {

// The frame-lock boards: their topology, their status and house-sync input,
// switching synchronisation on and off, and a poll of the boards every second
// while monitoring is on. Commands come from the main thread, the poll from
// the timer's thread; the flags can be read from any thread.
class nv_sync : public timer {
 public:
  static constexpr std::size_t max_devices = platform::nvapi::max_gsync_devices;
  static constexpr std::size_t max_gpus_per_device = 4;
  static constexpr std::size_t max_displays = 16;

  // Reads the boards once; monitoring is off.
  nv_sync();
  ~nv_sync() override;

  // Re-reads the boards and recomputes the flags.
  void update();
  platform::nvapi::status update_topology(
      const std::array<platform::nvapi::gsync_device, max_devices>& devices, std::uint32_t count);
  platform::nvapi::status update_status(platform::nvapi::gsync_device device);
  // Turns frame lock on (the first masterable display leads) or off; false on failure.
  bool set_sync(bool enable);
  // Makes the first board follow house sync (true) or the GPU's own vertical sync.
  bool set_external_source(bool external);
  // Starts or stops the once-a-second poll.
  void set_monitoring(bool on);

  bool is_monitoring() const;
  bool is_synced() const;
  bool is_external_source() const;
  bool is_device_present() const;
  bool is_house_sync_present() const;
  double get_house_sync_rate() const;  // Hz
  std::uint32_t get_device_count() const;
  std::uint32_t get_display_count() const;

 protected:
  void on_timer() override { update(); }

 private:
  struct gpu_entry {
    platform::nvapi::gpu_handle gpu{};
    std::uint32_t connector = 0;
    platform::nvapi::gpu_handle proxy_gpu{};
    bool synced = false;
  };
  struct device_record {
    platform::nvapi::gsync_device handle{};
    std::uint32_t gpu_count = 0;
    std::array<gpu_entry, max_gpus_per_device> gpus{};
    platform::nvapi::gsync_control_params control{};
  };
  struct display_entry {
    std::uint32_t display_id = 0;
    bool masterable = false;
    platform::nvapi::sync_state state = platform::nvapi::sync_state::unsynced;
  };

  void clear_device_area();
  void clear_status();

  mutable std::recursive_mutex topology_mutex_;
  std::uint32_t device_count_ = 0;
  std::array<device_record, max_devices> devices_{};
  std::uint32_t display_count_ = 0;
  std::array<display_entry, max_displays> displays_{};
  platform::nvapi::gsync_control_params status_control_{};
  platform::nvapi::gsync_status_params status_params_{};

  mutable std::recursive_mutex status_mutex_;
  bool monitoring_ = false;
  bool device_present_ = false;
  bool synced_ = false;
  bool external_source_ = false;
  bool house_sync_present_ = false;
  double house_sync_rate_ = 0.0;

  // Serialises set_monitoring without holding the status mutex while the
  // poll thread is stopped: the poll takes the status mutex itself.
  std::mutex monitoring_switch_mutex_;
};

}  // namespace oxel::gl
