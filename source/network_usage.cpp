/*
 * Turns the byte counters of a network interface, read from files under root_, into a load in
 * percent of its link speed. percent keeps the previous counters and time between calls, so the
 * first call only sets the baseline and returns 0.
 */
#include "header/network_usage.h"

#include <algorithm>
#include <fstream>

namespace {

bool read_number(const std::string& path, long double& value) {
  std::ifstream file(path);
  return static_cast<bool>(file >> value);
}

}  // namespace

bool network_usage::read_row(const std::string& interface_name, std::uint64_t& in_octets,
                             std::uint64_t& out_octets, double& speed_bits) const {
  if (interface_name.empty() || interface_name.find('/') != std::string::npos) return false;
  const std::string folder = root_ + "/" + interface_name;
  long double in = 0, out = 0, speed = 0;
  if (!read_number(folder + "/statistics/rx_bytes", in) ||
      !read_number(folder + "/statistics/tx_bytes", out))
    return false;
  // Megabits per second; unknown (virtual interfaces, no link): -1 or no file.
  if (!read_number(folder + "/speed", speed) || speed < 0) speed = 0;
  in_octets = static_cast<std::uint64_t>(in);
  out_octets = static_cast<std::uint64_t>(out);
  speed_bits = static_cast<double>(speed) * 1e6;
  return true;
}

double network_usage::percent(const std::string& interface_name, std::uint32_t now_ms) {
  std::uint64_t in = 0, out = 0;
  double speed = 0;
  const bool read = read_row(interface_name, in, out, speed);
  if (!started_) {
    started_ = true;
    then_ms_ = now_ms;
    if (read) {
      in_octets_ = in;
      out_octets_ = out;
    }
    load_ = 0.0;
    return load_;
  }
  // A failed read keeps the old baseline, so the next good one averages over the longer span; an
  // equal time would divide by zero.
  if (!read || now_ms == then_ms_) return load_;
  const double dt = static_cast<double>(now_ms - then_ms_) * 0.001;
  // The same link speed both ways; an unknown speed gives no load.
  double load = 0.0;
  if (speed > 0) {
    // 0.125 turns bits into bytes: at 1000 Mb/s, 12,500,000 bytes sent in one second give 0.1, and
    // as many received bring the sum to 20 percent.
    load = static_cast<double>(out - out_octets_) / (speed * 0.125 * dt) +
           static_cast<double>(in - in_octets_) / (speed * 0.125 * dt);
  }
  load_ = std::clamp(load, 0.0, 1.0) * 100.0;
  in_octets_ = in;
  out_octets_ = out;
  then_ms_ = now_ms;
  return load_;
}
