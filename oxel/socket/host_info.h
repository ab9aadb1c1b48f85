#pragma once

#include <string>

#include "oxel/loggable.h"

namespace oxel::socket {

// A host name or dotted address resolved once into an address text, a
// broadcast text (last field replaced by 255) and the host number (last field).
// An unresolvable host gives the address "-1" and host number -1.
class host_info : public loggable {
 public:
  explicit host_info(const std::string& host);

  std::string get_log_channel() const override { return "network.host_info"; }
  std::string get_address() const { return address_; }
  std::string get_broadcast() const { return broadcast_; }
  int get_host_number() const { return host_number_; }

 private:
  std::string address_;
  std::string broadcast_;
  int host_number_ = -1;
};

// The first IPv4 address of a host name in dotted text; empty when it cannot
// be resolved, with the layer's error code recorded as the last socket error.
std::string resolve_host_name(const std::string& name);

}  // namespace oxel::socket
