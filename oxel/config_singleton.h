#pragma once

#include <mutex>

namespace oxel {

// The global configuration. Its constructor must not log: the log manager
// reads it while it is being built.
class config_singleton {
 public:
  std::recursive_mutex& get_mutex() { return mutex_; }

  bool restart_on_thread_crash = false;
  int log_file_expiration = 10;  // days

 private:
  std::recursive_mutex mutex_;
};

}  // namespace oxel
