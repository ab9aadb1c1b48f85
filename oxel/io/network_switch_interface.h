#pragma once

// The network switch I/O module, reached through its singleton.
class network_switch_interface {
 public:
  network_switch_interface() = default;
  network_switch_interface(const network_switch_interface&) = delete;
  network_switch_interface& operator=(const network_switch_interface&) = delete;
};
