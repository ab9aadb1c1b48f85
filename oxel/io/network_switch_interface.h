#pragma once

#include <map>
#include <string>
#include <vector>

#include "oxel/io/io_module.h"

// One network switch the module manages.
struct network_switch {
  std::string name;
  std::string ip_address;
};

// The network switch I/O module, reached through its singleton: the
// switches, the state its update gathers per switch, and the switch shown
// in its page.
class network_switch_interface : public oxel::io::io_module {
 public:
  network_switch_interface() = default;
  network_switch_interface(const network_switch_interface&) = delete;
  network_switch_interface& operator=(const network_switch_interface&) = delete;
  ~network_switch_interface() override;

  int get_type() const override { return 7; }
  void build_ui(oxel::oglui::container* parent) override;
  int get_current_switch() const { return current_switch_; }
  std::size_t get_switch_count() const { return switches_.size(); }

 private:
  std::vector<network_switch> switches_;
  std::map<std::string, std::string> states_;
  int current_switch_ = -1;
  int base_oglui_id_ = -999999999;
};
