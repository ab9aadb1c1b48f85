#pragma once

#include <cstdint>
#include <string>

// The load of one network interface in percent of its link speed, from the
// byte counters the system keeps for it (the first call only remembers them).
class network_usage {
 public:
  // `statistics_root` holds one folder per interface (the system's
  // /sys/class/net; tests give a tree of their own).
  explicit network_usage(std::string statistics_root = "/sys/class/net")
      : root_(std::move(statistics_root)) {}

  // The load of `interface_name` at `now_ms`, 0 to 100; the last load when
  // the counters cannot be read or no time has passed.
  double percent(const std::string& interface_name, std::uint32_t now_ms);

 private:
  bool read_row(const std::string& interface_name, std::uint64_t& in_octets,
                std::uint64_t& out_octets, double& speed_bits) const;

  std::string root_;
  bool started_ = false;
  std::uint32_t then_ms_ = 0;
  std::uint64_t in_octets_ = 0;
  std::uint64_t out_octets_ = 0;
  double load_ = 0.0;
};
