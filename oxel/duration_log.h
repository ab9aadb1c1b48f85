#pragma once

#include <string>

namespace oxel {

// Reports on the console how long the enclosing scope took, as
// "<name> duration : <seconds> sec", when it ends.
class duration_log {
 public:
  explicit duration_log(std::string name);
  ~duration_log();
  duration_log(const duration_log&) = delete;
  duration_log& operator=(const duration_log&) = delete;

 private:
  std::string name_;
  double start_ms_ = 0.0;
};

}  // namespace oxel
