#pragma once

// The tracking beacons' I/O module, reached through its singleton.
class ostrel_config_interface {
 public:
  ostrel_config_interface() = default;
  ostrel_config_interface(const ostrel_config_interface&) = delete;
  ostrel_config_interface& operator=(const ostrel_config_interface&) = delete;
};
