/*
 * Keeps a snapshot of the frame-lock boards and derives a few flags from it. A pass of update()
 * reads the boards, their GPUs and displays into tables under the topology mutex, then publishes
 * the flags together under the status mutex. The commands work from those tables, and set_sync
 * ends with a new pass so that its effect shows at once. Where both mutexes are held, the topology
 * mutex is taken first; the opposite order could deadlock against the poll.
 */
#include "oxel/gl/nv_sync.h"

#include <algorithm>
#include <vector>

#include "oxel/log_stream.h"

namespace oxel::gl {

namespace nv = platform::nvapi;

namespace {

const char* const channel = "nv_sync";

int code(nv::status s) { return static_cast<int>(s); }

}  // namespace

// The base class only receives the poll period here; the timer is started by set_monitoring. The
// direct update() fills the flags before anyone can read them.
nv_sync::nv_sync() : timer(1000) {
  clear_status();
  update();
}

nv_sync::~nv_sync() {
  // The poll calls into this object: it must end before the members go.
  stop_timer();
  join();
}

void nv_sync::clear_device_area() {
  device_count_ = 0;
  devices_ = {};
  display_count_ = 0;
  displays_ = {};
}

void nv_sync::clear_status() {
  status_control_ = {};
  status_params_ = {};
}

// Holds the topology mutex for the whole pass, so a command cannot see half-filled tables. The
// status mutex is taken only at the end, which lets readers of the flags go on with the previous
// values while the driver is being queried.
void nv_sync::update() {
  std::lock_guard topology(topology_mutex_);
  clear_device_area();
  std::array<nv::gsync_device, max_devices> handles{};
  std::uint32_t count = 0;
  const nv::status found = nv::gsync_enum_sync_devices(handles, count);
  if (found == nv::status::nvidia_device_not_found) {
    log_info.begin_message(channel) << "No nVidia GSync Devices found." << log_end;
    // Boards that went away must not leave their last status behind.
    clear_status();
    std::lock_guard status(status_mutex_);
    device_present_ = false;
    synced_ = false;
    external_source_ = false;
    house_sync_present_ = false;
    house_sync_rate_ = 0.0;
    return;
  }
  // Other enumeration errors leave the flags as the previous pass set them, though the device and
  // display counts are already zero.
  if (found != nv::status::ok) return;
  device_count_ = count;
  const nv::status topology_status = update_topology(handles, count);
  if (topology_status != nv::status::ok) {
    log_warning.begin_message(channel) << "update_topology  failed with error code :" << code(topology_status)
                                       << log_end;
    return;
  }
  // Only the first board is asked for its status, so the house-sync presence and rate describe
  // that board alone.
  if (count != 0) update_status(handles[0]);

  std::lock_guard status(status_mutex_);
  // Starts true when there is a board, and a single unsynced GPU on any board clears it: with two
  // boards of two GPUs, three synced ones are not enough.
  synced_ = count != 0;
  for (std::uint32_t d = 0; d < count; ++d)
    for (std::uint32_t g = 0; g < devices_[d].gpu_count; ++g)
      if (!devices_[d].gpus[g].synced) synced_ = false;
  device_present_ = count != 0;
  house_sync_present_ = status_params_.house_sync;
  external_source_ = devices_[0].control.source == nv::sync_source::house_sync;
  // The factor turns the driver's integer into Hz: 599400 * 0.0001 = 59.94. Without a board or a
  // house signal the rate is 0.
  house_sync_rate_ =
      device_present_ && house_sync_present_ ? status_params_.house_sync_incoming * 0.0001 : 0.0;
}

// Can be called with the topology mutex already held, as update() does, because the mutex is
// recursive. The first failing board ends the loop: records filled before it stay, but
// display_count_ is set only after all boards have answered.
nv::status nv_sync::update_topology(const std::array<nv::gsync_device, max_devices>& handles,
                                    std::uint32_t count) {
  std::lock_guard topology(topology_mutex_);
  if (count == 0) {
    display_count_ = 0;
    return nv::status::ok;
  }
  count = std::min<std::uint32_t>(count, max_devices);
  // Runs on across the boards, since they share one display table: boards with 10 and 8 displays
  // fill its 16 entries and the last two are dropped.
  std::uint32_t displays = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::vector<nv::gsync_gpu> gpus;
    std::vector<nv::gsync_display> attached;
    nv::status s = nv::gsync_get_topology(handles[i], gpus, attached);
    if (s != nv::status::ok) {
      log_warning.begin_message(channel) << "update_topology failed getting topology, error code :" << code(s)
                                         << log_end;
      return s;
    }
    device_record& record = devices_[i];
    record.handle = handles[i];
    // The clamp keeps the copy below inside the fixed array; GPUs past the fourth are left out and
    // do not count towards the synced flag.
    record.gpu_count = static_cast<std::uint32_t>(std::min(gpus.size(), max_gpus_per_device));
    for (std::uint32_t g = 0; g < record.gpu_count; ++g)
      record.gpus[g] = gpu_entry{gpus[g].gpu, gpus[g].connector, gpus[g].proxy_gpu, gpus[g].synced};
    // Displays beyond the table's size are not kept.
    for (const nv::gsync_display& d : attached)
      if (displays < max_displays) displays_[displays++] = display_entry{d.display_id, d.masterable, d.state};

    nv::gsync_control_params params{};
    s = nv::gsync_get_control_parameters(handles[i], params);
    if (s != nv::status::ok) {
      log_warning.begin_message(channel)
          << "update_topology failed querying control parameters, error code :" << code(s) << log_end;
      return s;
    }
    // These four fields are the ones set_external_source sends back to the board when it changes
    // the source.
    record.control = nv::gsync_control_params{params.polarity, params.video_mode, params.interval, params.source};
  }
  display_count_ = displays;
  return nv::status::ok;
}

nv::status nv_sync::update_status(nv::gsync_device device) {
  std::lock_guard topology(topology_mutex_);
  nv::status s = nv::gsync_get_control_parameters(device, status_control_);
  if (s != nv::status::ok) {
    log_warning.begin_message(channel) << "update_status failed querying control parameters, error code :"
                                       << code(s) << log_end;
    return s;
  }
  s = nv::gsync_get_status_parameters(device, status_params_);
  if (s != nv::status::ok) {
    log_warning.begin_message(channel) << "update_status failed querying status parameters, error code :"
                                       << code(s) << log_end;
  }
  return s;
}

// Keeps the topology mutex through the driver calls, so the poll cannot rebuild the display table
// in between. The calls to set_external_source and update() lock it again, which needs a recursive
// mutex.
bool nv_sync::set_sync(bool enable) {
  std::lock_guard topology(topology_mutex_);
  if (enable) {
    std::vector<nv::gsync_display> displays(display_count_);
    bool master_chosen = false;
    for (std::uint32_t i = 0; i < display_count_; ++i) {
      displays[i].display_id = displays_[i].display_id;
      // Exactly one display may lead. If displays 1 and 2 of 0 to 2 are masterable, the states
      // become slave, master, slave; with none masterable, all are slaves.
      if (!master_chosen && displays_[i].masterable) {
        displays[i].state = nv::sync_state::master;
        master_chosen = true;
      } else {
        displays[i].state = nv::sync_state::slave;
      }
    }
    const nv::status s = nv::gsync_set_sync_state_settings(displays, 0);
    if (s != nv::status::ok) {
      log_warning.begin_message(channel) << "set_sync enable failed with error code :" << code(s) << log_end;
      return false;
    }
    // A newly enabled lock begins on the GPU's own vertical sync; house sync has to be requested
    // separately afterwards. A failure here is logged but does not make set_sync fail.
    set_external_source(false);
  } else {
    bool leave_house_sync = false;
    {
      std::lock_guard status(status_mutex_);
      leave_house_sync = synced_ && external_source_;
    }
    // The source is switched back while the lock is still active, before the empty list below
    // releases the displays.
    if (leave_house_sync) set_external_source(false);
    const nv::status s = nv::gsync_set_sync_state_settings({}, 0);
    if (s != nv::status::ok) {
      log_warning.begin_message(channel) << "set_sync disable failed with error code :" << code(s) << log_end;
      return false;
    }
  }
  log_info.begin_message(channel) << "set_sync to new state :" << (enable ? 1 : 0) << log_end;
  update();
  return true;
}

// Changes only the source: polarity, video mode and interval are sent as the last topology pass
// read them, so update() must have filled the first record. The external-source flag follows at
// the next update(), not here.
bool nv_sync::set_external_source(bool external) {
  std::lock_guard topology(topology_mutex_);
  std::array<nv::gsync_device, max_devices> handles{};
  std::uint32_t count = 0;
  const nv::status found = nv::gsync_enum_sync_devices(handles, count);
  if (found == nv::status::nvidia_device_not_found) {
    log_info.begin_message(channel) << "nVidia GSync Devices not found" << log_end;
    return false;
  }
  if (found != nv::status::ok) return false;

  device_record& first = devices_[0];
  first.control.source = external ? nv::sync_source::house_sync : nv::sync_source::vsync;
  const nv::gsync_control_params params{first.control.polarity, first.control.video_mode,
                                        first.control.interval, first.control.source};
  const nv::status s = nv::gsync_set_control_parameters(handles[0], params);
  if (s != nv::status::ok) {
    log_warning.begin_message(channel)
        << "set_external_source failed with error code :" << code(s)
        << "- please verify sync is enabled and active before setting to external " << log_end;
    return false;
  }
  if (external) {
    log_info.begin_message(channel)
        << "enabling external Genlock (BNC), please be patient it might take a few seconds (up to a minute)"
        << log_end;
  }
  return true;
}

void nv_sync::set_monitoring(bool on) {
  std::lock_guard switching(monitoring_switch_mutex_);
  {
    std::lock_guard status(status_mutex_);
    // Repeating the current state returns early, so the timer is not started or stopped twice.
    if (monitoring_ == on) return;
    monitoring_ = on;
  }
  if (on) {
    start_timer();
  } else {
    stop_timer();
  }
}

bool nv_sync::is_monitoring() const {
  std::lock_guard status(status_mutex_);
  return monitoring_;
}

// Each getter locks for itself, so two calls in a row may give values from different passes of the
// poll.
bool nv_sync::is_synced() const {
  std::lock_guard status(status_mutex_);
  return synced_;
}

bool nv_sync::is_external_source() const {
  std::lock_guard status(status_mutex_);
  return external_source_;
}

bool nv_sync::is_device_present() const {
  std::lock_guard status(status_mutex_);
  return device_present_;
}

bool nv_sync::is_house_sync_present() const {
  std::lock_guard status(status_mutex_);
  return house_sync_present_;
}

double nv_sync::get_house_sync_rate() const {
  std::lock_guard status(status_mutex_);
  return house_sync_rate_;
}

// Unlike the flags, the counts are guarded by the topology mutex, so this call can wait until a
// running pass has finished its driver queries.
std::uint32_t nv_sync::get_device_count() const {
  std::lock_guard topology(topology_mutex_);
  return device_count_;
}

std::uint32_t nv_sync::get_display_count() const {
  std::lock_guard topology(topology_mutex_);
  return display_count_;
}

}  // namespace oxel::gl
