#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "oxel/math/kalman_filter.h"
#include "oxel/math/vector.h"
#include "oxel/socket/socket_udp.h"
#include "oxel/threading/timer.h"

namespace oxel::sg {
class scene_graph;
}

namespace oxel::calibration {

// Corrects camera poses from tracked beacons while enabled, and takes in the
// poses other servers send. Its timer ticks every 10 ms for the object's
// whole life: the correction runs only while enabled, the receive step on
// every tick. The socket is non-blocking and bound to nothing until the
// real-time setting gives it a port.
class real_time_calibration {
 public:
  // One tracked point: its filter and the last two measured positions.
  struct point_filter {
    math::kalman_filter filter;
    math::vector<3, double> position;
    math::vector<3, double> previous_position;
    std::int64_t time_stamp = 0;
  };

  real_time_calibration();
  ~real_time_calibration();
  real_time_calibration(const real_time_calibration&) = delete;
  real_time_calibration& operator=(const real_time_calibration&) = delete;

  void set_enabled(bool enabled);
  bool is_enabled() const;
  void set_scene_graph(sg::scene_graph* scene);
  sg::scene_graph* get_scene_graph() const;

  // One correction step from the beacons seen; counted.
  void compute();
  // Takes in the datagrams waiting on the socket (none while it is bound to
  // nothing); counted.
  void receive();
  int get_compute_count() const;
  int get_receive_count() const;

  void set_destination_address(const std::string& address);
  std::string get_destination_address() const;
  socket::SOCKET_UDP_V3& get_socket() { return socket_; }

 private:
  void tick();

  mutable std::recursive_mutex mutex_;
  bool enabled_ = false;
  sg::scene_graph* scene_ = nullptr;
  std::map<std::int32_t, point_filter> point_filters_;
  std::map<std::int32_t, math::vector<3, double>> beacon_positions_;
  std::string last_datagram_;
  int compute_count_ = 0;
  int receive_count_ = 0;
  timer timer_;
  socket::SOCKET_UDP_V3 socket_;
  std::string destination_address_;
};

}  // namespace oxel::calibration
