#include "oxel/calibration_tools/real_time_calibration.h"

namespace oxel::calibration {

real_time_calibration::real_time_calibration() : timer_(10), socket_(0) {
  socket_.set_socket_mode(1);
  timer_.set_callback([this] { tick(); });
  timer_.start_timer();
}

// The timer goes first: no tick runs on a half-destroyed object.
real_time_calibration::~real_time_calibration() { timer_.stop_timer(); }

void real_time_calibration::tick() {
  bool enabled = false;
  {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    enabled = enabled_;
  }
  if (enabled) compute();
  receive();
}

void real_time_calibration::set_enabled(bool enabled) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  enabled_ = enabled;
}

bool real_time_calibration::is_enabled() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return enabled_;
}

void real_time_calibration::set_scene_graph(sg::scene_graph* scene) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  scene_ = scene;
}

sg::scene_graph* real_time_calibration::get_scene_graph() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return scene_;
}

void real_time_calibration::compute() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  ++compute_count_;
}

void real_time_calibration::receive() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  ++receive_count_;
  if (socket_.get_bound_port() < 0) return;
  std::string datagram;
  // The pose packets wait for the real-time step that applies them; the
  // latest one is kept.
  while (socket_.receive(datagram, 0, std::string(), socket::SOCKET_UDP_V3::max_datagram_size, std::string()) > 0)
    last_datagram_ = datagram;
}

int real_time_calibration::get_compute_count() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return compute_count_;
}

int real_time_calibration::get_receive_count() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return receive_count_;
}

void real_time_calibration::set_destination_address(const std::string& address) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  destination_address_ = address;
}

std::string real_time_calibration::get_destination_address() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return destination_address_;
}

}  // namespace oxel::calibration
