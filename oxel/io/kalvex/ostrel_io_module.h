#pragma once

#include "oxel/io/kalvex/ostrel_config_interface.h"

namespace oxel::io::kalvex {

// The beacons' I/O module: one instance (a singleton), which owns the
// configuration interface and updates it once per application step.
class ostrel_io_module {
 public:
  ostrel_io_module() = default;
  ostrel_io_module(const ostrel_io_module&) = delete;
  ostrel_io_module& operator=(const ostrel_io_module&) = delete;

  // The I/O module type the host names "Ostrels".
  int get_type() const { return 10; }
  // Routes the beacons' replies (main thread).
  void update() { config_.update(); }

  ostrel_config_interface& get_config() { return config_; }

 private:
  ostrel_config_interface config_;
};

}  // namespace oxel::io::kalvex
