#pragma once

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "oxel/io/defs.h"

namespace oxel::io {

// The worker that runs one device scan of an I/O module at a time: the scan
// fills the worker's own list on the worker's thread, and the module takes
// the list over once the scan has finished.
class io_device_finder {
 public:
  using finder_func = std::function<void(std::vector<io_device_info>&)>;

  io_device_finder() = default;
  io_device_finder(const io_device_finder&) = delete;
  io_device_finder& operator=(const io_device_finder&) = delete;
  // Waits for a running scan.
  ~io_device_finder();

  // The scan; set once (a second one is refused with an assertion).
  void set_finder_func(finder_func func);
  // Starts a scan unless one runs already: the running scan answers the request.
  void start();
  bool is_running() const;
  // An empty list while a scan runs, else a copy of the last scan's list.
  std::vector<io_device_info> take_results() const;

 private:
  void run();

  mutable std::recursive_mutex mutex_;
  bool running_ = false;
  std::vector<io_device_info> results_;
  finder_func device_finder_func_;
  std::thread thread_;
};

}  // namespace oxel::io
