#pragma once

#include <mutex>

namespace oxel::video {

// The media libraries behind the source-reader decoder are set up once per
// process: the first decoder made starts them (a failure is printed and the
// record counts as started all the same), later ones find them started. One
// record per process (oxel::singleton); no COM here.
class wmf_startup {
 public:
  wmf_startup() = default;
  wmf_startup(const wmf_startup&) = delete;
  wmf_startup& operator=(const wmf_startup&) = delete;

  void start();
  bool is_started() const;
  // How often this record set the libraries up: 1 once started.
  int get_start_count() const;

 private:
  mutable std::mutex mutex_;
  bool started_ = false;
  int starts_ = 0;
};

}  // namespace oxel::video
