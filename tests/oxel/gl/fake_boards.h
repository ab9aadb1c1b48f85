/*
 * Replaces the driver's board interface with answers that a test scripts. Code under test calls
 * the overrides, which look a board or GPU up by handle, return its scripted status and data, and
 * record some of the calls for the test to read back. The overrides take one mutex, since a poll
 * thread may call while the test changes the script. scoped_boards installs such an object and
 * brings the previous one back at the end of its scope.
 */
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "platform/nvapi/boards.h"

namespace oxel::gl::test {

// Scripted graphics and frame-lock boards. Every answer can be set per call
// and every command is recorded; the poll thread may call in at any time.
class fake_boards : public platform::nvapi::boards {
 public:
  using status = platform::nvapi::status;
  // One scripted frame-lock board, found by its handle. Each query has a status of its own, so a
  // test can let one call fail while the others on the same board succeed.
  struct sync_board {
    platform::nvapi::gsync_device handle{};
    std::vector<platform::nvapi::gsync_gpu> gpus;
    std::vector<platform::nvapi::gsync_display> displays;
    // Handed out by the control query and replaced by each write that succeeds, so a later read
    // sees the last accepted write.
    platform::nvapi::gsync_control_params control{};
    platform::nvapi::gsync_status_params status_params{};
    status topology_status = status::ok;
    status control_status = status::ok;
    status status_status = status::ok;
    status set_control_status = status::ok;
  };
  // One scripted GPU; its answer serves both the load query and the temperature query.
  struct gpu {
    platform::nvapi::gpu_handle handle{};
    status answer = status::ok;
    std::uint32_t load = 0;
    std::vector<std::int32_t> temperatures;
  };

  // Scripting, before or between calls.
  void add_board(sync_board board) {
    std::lock_guard lock(mutex_);
    boards_.push_back(std::move(board));
  }
  // Adding another board may move the stored ones, so a reference taken earlier must be fetched
  // again after add_board. An index past the end throws std::out_of_range.
  sync_board& board(std::size_t i) { return boards_.at(i); }
  void set_enum_status(status s) {
    std::lock_guard lock(mutex_);
    enum_status_ = s;
  }
  void set_sync_state_status(status s) {
    std::lock_guard lock(mutex_);
    sync_state_status_ = s;
  }
  void add_gpu(gpu g) {
    std::lock_guard lock(mutex_);
    gpus_.push_back(std::move(g));
  }

  // What was asked.
  int enum_calls() const {
    std::lock_guard lock(mutex_);
    return enum_calls_;
  }
  // Returns a copy made under the lock, so the test can walk through it while further calls are
  // being recorded.
  std::vector<std::vector<platform::nvapi::gsync_display>> sync_state_calls() const {
    std::lock_guard lock(mutex_);
    return sync_state_calls_;
  }
  std::vector<std::pair<platform::nvapi::gsync_device, platform::nvapi::gsync_control_params>> control_writes() const {
    std::lock_guard lock(mutex_);
    return control_writes_;
  }

  status enum_physical_gpus(std::vector<platform::nvapi::gpu_handle>& out) override {
    std::lock_guard lock(mutex_);
    // Having no GPU is reported as a status, not as success with an empty list.
    if (gpus_.empty()) return status::nvidia_device_not_found;
    for (const gpu& g : gpus_) out.push_back(g.handle);
    return status::ok;
  }
  status get_dynamic_pstates(platform::nvapi::gpu_handle handle, platform::nvapi::dynamic_pstates& out) override {
    std::lock_guard lock(mutex_);
    const gpu* g = find_gpu(handle);
    // An unknown handle gives a plain error and a known one its scripted failure; in both cases
    // the output is left untouched.
    if (g == nullptr || g->answer != status::ok) return g ? g->answer : status::error;
    // Fills the first domain alone; the others keep what the caller passed in.
    out.domains[0] = {true, g->load};
    return status::ok;
  }
  status get_thermal_settings(platform::nvapi::gpu_handle handle, std::uint32_t sensor_index,
                              platform::nvapi::thermal_settings& out) override {
    std::lock_guard lock(mutex_);
    const gpu* g = find_gpu(handle);
    // Answers only the request for all sensors at once; asking for a single index is an error.
    if (g == nullptr || sensor_index != platform::nvapi::all_thermal_sensors) return status::error;
    if (g->answer != status::ok) return g->answer;
    out.count = static_cast<std::uint32_t>(g->temperatures.size());
    // The second bound keeps a script with more temperatures than there are sensor slots from
    // writing past the array.
    for (std::size_t i = 0; i < g->temperatures.size() && i < out.sensors.size(); ++i)
      out.sensors[i].current_temp = g->temperatures[i];
    return status::ok;
  }
  status gsync_enum_sync_devices(std::vector<platform::nvapi::gsync_device>& out) override {
    std::lock_guard lock(mutex_);
    // Counted before a failure is returned, so a test can also count attempts that fail.
    ++enum_calls_;
    // The scripted status comes first: with one set, the caller sees it whether or not there are
    // boards.
    if (enum_status_ != status::ok) return enum_status_;
    if (boards_.empty()) return status::nvidia_device_not_found;
    for (const sync_board& b : boards_) out.push_back(b.handle);
    return status::ok;
  }
  status gsync_get_topology(platform::nvapi::gsync_device device, std::vector<platform::nvapi::gsync_gpu>& gpus,
                            std::vector<platform::nvapi::gsync_display>& displays) override {
    std::lock_guard lock(mutex_);
    const sync_board* b = find_board(device);
    if (b == nullptr) return status::error;
    if (b->topology_status != status::ok) return b->topology_status;
    // Replaces the caller's lists, whereas the enumerating calls append to theirs.
    gpus = b->gpus;
    displays = b->displays;
    return status::ok;
  }
  status gsync_get_control_parameters(platform::nvapi::gsync_device device,
                                      platform::nvapi::gsync_control_params& out) override {
    std::lock_guard lock(mutex_);
    const sync_board* b = find_board(device);
    if (b == nullptr) return status::error;
    if (b->control_status != status::ok) return b->control_status;
    out = b->control;
    return status::ok;
  }
  status gsync_set_control_parameters(platform::nvapi::gsync_device device,
                                      const platform::nvapi::gsync_control_params& params) override {
    std::lock_guard lock(mutex_);
    sync_board* b = find_board(device);
    if (b == nullptr) return status::error;
    // Recorded before the scripted status is looked at, so a refused write still shows in
    // control_writes() while the board keeps its old parameters.
    control_writes_.emplace_back(device, params);
    if (b->set_control_status != status::ok) return b->set_control_status;
    b->control = params;
    return status::ok;
  }
  status gsync_get_status_parameters(platform::nvapi::gsync_device device,
                                     platform::nvapi::gsync_status_params& out) override {
    std::lock_guard lock(mutex_);
    const sync_board* b = find_board(device);
    if (b == nullptr) return status::error;
    if (b->status_status != status::ok) return b->status_status;
    out = b->status_params;
    return status::ok;
  }
  status gsync_set_sync_state_settings(const std::vector<platform::nvapi::gsync_display>& displays,
                                       std::uint32_t) override {
    std::lock_guard lock(mutex_);
    // Keeps the displays of each call, even one answered with a failure; the second argument is
    // not recorded.
    sync_state_calls_.push_back(displays);
    return sync_state_status_;
  }

 private:
  // The caller must already hold the mutex: this helper does not lock, and locking again in the
  // same thread is not allowed for std::mutex. The pointer is for use under that same lock, as
  // adding a board may move the vector.
  sync_board* find_board(platform::nvapi::gsync_device device) {
    for (sync_board& b : boards_)
      if (b.handle == device) return &b;
    return nullptr;
  }
  const gpu* find_gpu(platform::nvapi::gpu_handle handle) const {
    for (const gpu& g : gpus_)
      if (g.handle == handle) return &g;
    return nullptr;
  }

  // Mutable so that the const readers can lock it.
  mutable std::mutex mutex_;
  std::vector<sync_board> boards_;
  std::vector<gpu> gpus_;
  status enum_status_ = status::ok;
  status sync_state_status_ = status::ok;
  int enum_calls_ = 0;
  std::vector<std::vector<platform::nvapi::gsync_display>> sync_state_calls_;
  std::vector<std::pair<platform::nvapi::gsync_device, platform::nvapi::gsync_control_params>> control_writes_;
};

// Installs the boards for a scope, then puts the host's (none) back.
class scoped_boards {
 public:
  // Installing returns the boards that were in place before, and these are kept for the
  // destructor.
  explicit scoped_boards(std::shared_ptr<platform::nvapi::boards> boards)
      : previous_(platform::nvapi::install_boards(std::move(boards))) {}
  // Nested scopes unwind correctly because the inner one ends first and hands back the boards of
  // the outer one.
  ~scoped_boards() { platform::nvapi::install_boards(previous_); }
  // A copy would put the previous boards back a second time, possibly over ones installed since.
  scoped_boards(const scoped_boards&) = delete;
  scoped_boards& operator=(const scoped_boards&) = delete;

 private:
  std::shared_ptr<platform::nvapi::boards> previous_;
};

}  // namespace oxel::gl::test
